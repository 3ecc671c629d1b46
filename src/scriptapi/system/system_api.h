#pragma once
// The script class "System": static natives over the engine's system services: heap figures and
// validation, command-line parameters, the clipboard, profile and machine names, wall-clock time,
// frame timing, the graphics adapter and its resolutions, screenshots, file search and platform
// queries. Natives that need the engine object or the renderer give neutral answers (false, 0,
// the empty text, empty arrays) while there is none; the adapter name and native resolution give
// their logged fallbacks.

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace System {

// MemoryValidation(bool enable): validation of every engine allocation on (checking the heap
// once at once) or off.
void MemoryValidation(ScriptArgs* args, Funct* funct);
// MemoryAllocationCount() -> int: blocks held through the engine heap (low 32 bits).
void MemoryAllocationCount(ScriptArgs* args, Funct* funct);
// MemoryAllocationKB() -> int: bytes held through the engine heap / 1024 (low 32 bits).
void MemoryAllocationKB(ScriptArgs* args, Funct* funct);
// GetCLIParam(string name, out string value) -> bool; the value is empty when absent.
void GetCLIParam(ScriptArgs* args, Funct* funct);
// IsCLIParam(string name) -> bool
void IsCLIParam(ScriptArgs* args, Funct* funct);
// ImportFromClipboard() -> string
void ImportFromClipboard(ScriptArgs* args, Funct* funct);
// ExportToClipboard(string text)
void ExportToClipboard(ScriptArgs* args, Funct* funct);
// GetProfileName() -> string, GetMachineName() -> string: the engine's names, empty when none.
void GetProfileName(ScriptArgs* args, Funct* funct);
void GetMachineName(ScriptArgs* args, Funct* funct);
// GetUnixTime() -> int: seconds since 1970 (low 32 bits).
void GetUnixTime(ScriptArgs* args, Funct* funct);
// (out int hour, out int minute, out int second), local time and UTC.
void GetHourMinuteSecond(ScriptArgs* args, Funct* funct);
void GetHourMinuteSecondUTC(ScriptArgs* args, Funct* funct);
// (out int year, out int month, out int day), local date and UTC; month 1-12.
void GetYearMonthDay(ScriptArgs* args, Funct* funct);
void GetYearMonthDayUTC(ScriptArgs* args, Funct* funct);
// GetProfileData() -> ProfileData: the shared timing object, refilled.
void GetProfileData(ScriptArgs* args, Funct* funct);
// GetTickCount(int start) -> int: milliseconds of the engine timer minus `start`.
void GetTickCount(ScriptArgs* args, Funct* funct);
// GetAdapterName() -> string: the current adapter's name, or "Unknown" (logged).
void GetAdapterName(ScriptArgs* args, Funct* funct);
// GetNativeResolution(out int width, out int height): of the current output, else of adapter 0
// output 0, else 1920x1080 (logged).
void GetNativeResolution(ScriptArgs* args, Funct* funct);
// GetRenderingResolution(out int width, out int height)
void GetRenderingResolution(ScriptArgs* args, Funct* funct);
// GetSupportedResolutions(array<int> widths, array<int> heights): the offered modes of one
// output in the renderer's order, each size once, within the engine's resolution limit.
void GetSupportedResolutions(ScriptArgs* args, Funct* funct);
// MakeScreenshot(string path): queues a screenshot when scripts may write the path.
void MakeScreenshot(ScriptArgs* args, Funct* funct);
// GetFPS() -> float, GetFrameTimeS() -> float: from the engine's last frame time.
void GetFPS(ScriptArgs* args, Funct* funct);
void GetFrameTimeS(ScriptArgs* args, Funct* funct);
// GetPlatform() -> int: the EPlatform value of this build (LINUX).
void GetPlatform(ScriptArgs* args, Funct* funct);
// IsConsoleApp() -> bool: always true.
void IsConsoleApp(ScriptArgs* args, Funct* funct);

// The EPlatform value GetPlatform answers.
inline constexpr int32_t kPlatformLinux = 1;

// GetTickCount's arithmetic: the milliseconds from `start_ms` (read as unsigned) to `now_ticks`
// of a counter running at `frequency`, as the low 32 bits. A start later than now gives a
// negative count rather than a wrapped 64-bit one; no frequency gives 0.
int32_t ElapsedMilliseconds(uint32_t start_ms, uint64_t now_ticks, int64_t frequency);

// MemoryAllocationKB's figure from a byte count.
inline int32_t KilobytesLow32(int64_t bytes) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(bytes) >> 10));
}

}  // namespace System

namespace API {

class SystemAPI final : public APIRegistrator {
 public:
  SystemAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern SystemAPI SystemAPIRegistrator;

}  // namespace API
}  // namespace tsr
