/*
 * Supplies the static natives behind the script class "System" and binds them to it. A native
 * reads its inputs from ScriptArgs and answers either through funct->result or by writing out
 * arguments and script arrays. The engine and the renderer are fetched anew in each call that uses
 * them and tested for null there, so nothing is cached between calls. Small helpers carry the
 * shared work: one clock reading split into fields, the choice of a display output, and the tick
 * arithmetic. BindNatives pairs the script names with the functions, and the registrator object at
 * the end brings the class into the registration.
 */
#include "scriptapi/system/system_api.h"

#include <string>

#include "platform/render.h"
#include "platform/threads/clock.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "scriptapi/files/file_io_api.h"
#include "scriptapi/system/profile_data.h"
#include "system/core/engine.h"
#include "system/info/clipboard_text.h"
#include "system/io/file_system.h"
#include "system/log/log.h"
#include "system/memory/memory.h"
#include "system/time/date_time.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

// The log text in GetNativeResolution spells this size out, so the numbers and the message have to
// be changed together.
constexpr int32_t kFallbackWidth = 1920;
constexpr int32_t kFallbackHeight = 1080;

// The order a, b, c is the order of the script's out parameters, largest unit first in both users.
void SetTriple(const ScriptArgs* args, int32_t a, int32_t b, int32_t c) {
  SetIntOutArg(args, 0, a);
  SetIntOutArg(args, 1, b);
  SetIntOutArg(args, 2, c);
}

// One clock reading supplies all fields, so an hour, minute and second obtained together belong to
// the same instant. Two separate natives read the clock twice: a script asking for the date just
// before midnight and the time just after it gets parts of two different days.
DateTime Now(bool local) {
  uint64_t file_time = 0;
  GetSystemFileTime(&file_time);
  DateTime date_time;
  if (local) {
    FileTimeToLocalDateTime(file_time, &date_time);
  } else {
    FileTimeToDateTime(file_time, &date_time);
  }
  return date_time;
}

void WriteTime(const ScriptArgs* args, bool local) {
  const DateTime now = Now(local);
  SetTriple(args, now.hour, now.minute, now.second);
}

void WriteDate(const ScriptArgs* args, bool local) {
  const DateTime now = Now(local);
  SetTriple(args, now.year, now.month, now.day);
}

// The array<int> an argument refers to; null for anything else, so no other element width is
// ever written.
GenericArray<ScriptInt>* IntArrayArg(const ScriptArgs* args, uint32_t index) {
  // A dynamic_cast of null gives null, so a missing object and an object that is no container
  // leave by the same test. The kind and form checks must pass before Elements is called with
  // ScriptInt.
  auto* array = dynamic_cast<ScriptContainerInstance*>(GetInstanceArg(args, index));
  if (array == nullptr || array->Kind() != ContainerKind::kArray ||
      array->Form() != ElementForm::kInt) {
    return nullptr;
  }
  return &array->Elements<ScriptInt>();
}

// Walks the mode list until the renderer refuses an index. An output whose modes are all hidden
// counts as offering none.
bool HasOfferedMode(const Renderer& renderer, uint32_t adapter, uint32_t output) {
  RenderDisplayMode mode;
  for (uint32_t i = 0; renderer.GetDisplayMode(adapter, output, i, &mode); ++i) {
    if (!mode.hidden) return true;
  }
  return false;
}

// The current adapter and output when they give a mode; else the first pair offering one.
bool FindModeSource(const Renderer& renderer, uint32_t& adapter, uint32_t& output) {
  adapter = renderer.currentAdapter;
  output = renderer.currentOutput;
  // Index 0 without a buffer merely asks whether the current output lists a mode at all; a hidden
  // one counts here, unlike in the search below.
  if (renderer.GetDisplayMode(adapter, output, 0, nullptr)) return true;
  const uint32_t adapters = renderer.GetAdapterCount();
  for (uint32_t a = 0; a < adapters; ++a) {
    const uint32_t outputs = renderer.GetOutputCount(a);
    for (uint32_t o = 0; o < outputs; ++o) {
      if (HasOfferedMode(renderer, a, o)) {
        adapter = a;
        output = o;
        return true;
      }
    }
  }
  return false;
}

// Width and height must match at the same index: with 1920x1080 and 1280x1024 stored, 1920x1024 is
// still new. The scan is linear, so filling the arrays costs the square of the number of modes
// kept.
bool HoldsPair(const GenericArray<ScriptInt>& widths, const GenericArray<ScriptInt>& heights,
               uint32_t width, uint32_t height) {
  // The same array may have been passed twice: only indexes both hold are compared.
  const uint32_t count = widths.Count() < heights.Count() ? widths.Count() : heights.Count();
  for (uint32_t i = 0; i < count; ++i) {
    if (static_cast<uint32_t>(widths[i]) == width && static_cast<uint32_t>(heights[i]) == height) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace System {

// With a frequency of 1000000, a start of 5000 ms becomes 5000000 ticks; at tick 7500000 the span
// is 2500000 ticks, hence 2500 ms. With a start of 8000 ms the span is -500000 ticks, hence -500
// ms. Fractions of a tick and of a millisecond are cut off, not rounded.
int32_t ElapsedMilliseconds(uint32_t start_ms, uint64_t now_ticks, int64_t frequency) {
  if (frequency <= 0) return 0;
  const auto ticks_per_second = static_cast<double>(frequency);
  const auto start_ticks = static_cast<uint64_t>(start_ms * 0.001 * ticks_per_second);
  // Read as signed: a start after now is a small negative span, not 2^64 ticks.
  const auto elapsed = static_cast<int64_t>(now_ticks - start_ticks);
  const auto milliseconds =
      static_cast<int64_t>(static_cast<double>(elapsed) / ticks_per_second * 1000.0);
  // The detour through unsigned types keeps the low 32 bits: a span of 2147483648 ms reaches the
  // script as -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(milliseconds)));
}

void MemoryValidation(ScriptArgs* args, Funct* /*funct*/) {
  if (GetBoolArg(args, 0)) {
    EnableHeapValidation();
    ValidateHeap();
  } else {
    DisableHeapValidation();
  }
}

void MemoryAllocationCount(ScriptArgs* /*args*/, Funct* funct) {
  SetIntResult(funct->result, static_cast<int32_t>(static_cast<uint64_t>(GetAllocationCount())));
}

void MemoryAllocationKB(ScriptArgs* /*args*/, Funct* funct) {
  // The shift to KB happens before the narrowing, so 5368709120 bytes (5 GiB) correctly give
  // 5242880. Narrowing the byte count first would lose everything above 4 GiB.
  SetIntResult(funct->result, KilobytesLow32(GetAllocatedBytes()));
}

void GetCLIParam(ScriptArgs* args, Funct* funct) {
  const char* name = GetTextArg(args, 0);
  const Engine* engine = Engine::Get();
  const char* value =
      engine != nullptr ? engine->GetCommandLineParam(name != nullptr ? name : "") : nullptr;
  // The out text is written in both cases, so the script's variable does not keep an older value.
  // The bool is what tells a parameter found with an empty value from an absent one.
  args->SetString(1, value != nullptr ? value : "", false);
  SetBoolResult(funct->result, value != nullptr);
}

void IsCLIParam(ScriptArgs* args, Funct* funct) {
  const char* name = GetTextArg(args, 0);
  const Engine* engine = Engine::Get();
  // Presence is decided by the same non-null lookup as in GetCLIParam, so the two natives agree
  // for the same name.
  SetBoolResult(funct->result, engine != nullptr && engine->GetCommandLineParam(
                                                        name != nullptr ? name : "") != nullptr);
}

void ImportFromClipboard(ScriptArgs* /*args*/, Funct* funct) {
  SetStringResult(funct->result, GetClipboardText());
}

void ExportToClipboard(ScriptArgs* args, Funct* /*funct*/) {
  SetClipboardText(GetTextArg(args, 0));
}

void GetProfileName(ScriptArgs* /*args*/, Funct* funct) {
  const Engine* engine = Engine::Get();
  SetStringResult(funct->result, engine != nullptr ? engine->profile_name : nullptr);
}

void GetMachineName(ScriptArgs* /*args*/, Funct* funct) {
  const Engine* engine = Engine::Get();
  SetStringResult(funct->result, engine != nullptr ? engine->machine_name : nullptr);
}

void GetUnixTime(ScriptArgs* /*args*/, Funct* funct) {
  uint64_t file_time = 0;
  GetSystemFileTime(&file_time);
  const uint64_t seconds = FileTimeToUnixSeconds(file_time);
  // From 2147483648 seconds on, the script int reads as negative; its bits are still the low half
  // of the count.
  SetIntResult(funct->result, static_cast<int32_t>(static_cast<uint32_t>(seconds)));
}

void GetHourMinuteSecond(ScriptArgs* args, Funct* /*funct*/) {
  WriteTime(args, true);
}

void GetHourMinuteSecondUTC(ScriptArgs* args, Funct* /*funct*/) {
  WriteTime(args, false);
}

void GetYearMonthDay(ScriptArgs* args, Funct* /*funct*/) {
  WriteDate(args, true);
}

void GetYearMonthDayUTC(ScriptArgs* args, Funct* /*funct*/) {
  WriteDate(args, false);
}

void GetProfileData(ScriptArgs* /*args*/, Funct* funct) {
  API::ProfileData& data = API::ProfileData::Shared();
  // Refresh goes first because it sets both the class and the figures of the shared object, which
  // has to be complete before the script receives it. It also runs when the result variable turns
  // out unusable below.
  data.Refresh(CurrentScriptVM, Engine::Get());
  Variable* result = funct->result;
  // Only a single object reference can take the pointer; a result of another kind or an array is
  // left untouched.
  if (result == nullptr || TypeWordKind(result->typeWord) != KIND_CLASS ||
      result->IsStaticArray() || IsNullArg(result)) {
    return;
  }
  // A counted result cannot hold this plain object: the object rules store null there.
  AssignObjectValue(result, result, &data);
}

void GetTickCount(ScriptArgs* args, Funct* funct) {
  int64_t frequency = 0;
  // A failed query is turned into 0, which ElapsedMilliseconds answers with 0 instead of dividing
  // by it.
  if (!platform::QueryPerformanceFrequency(&frequency)) frequency = 0;
  // Read as unsigned so that an earlier count that had turned negative stands for its true time
  // again: -2147483648 becomes 2147483648 ms.
  const auto start = static_cast<uint32_t>(GetIntArg(args, 0));
  SetIntResult(funct->result, ElapsedMilliseconds(start, GetPerfTicks(), frequency));
}

void GetAdapterName(ScriptArgs* /*args*/, Funct* funct) {
  const Renderer* renderer = GetRenderer();
  std::string name;
  if (renderer == nullptr || !renderer->GetAdapterName(renderer->currentAdapter, name)) {
    LogPrintf(ERROR, SCRIPT,
              "Render.GetAdapterName: Could not determine adapter name, returning Unknown");
    // Replaces whatever a failed lookup may have left in the string.
    name = "Unknown";
  }
  SetStringResult(funct->result, name.c_str());
}

void GetNativeResolution(ScriptArgs* args, Funct* /*funct*/) {
  const Renderer* renderer = GetRenderer();
  RenderNativeMode mode;
  // The lookups stop at the first success, so adapter 0, output 0 is asked only when the current
  // output gives no answer. The mode is read only if one of them succeeded.
  const bool known =
      renderer != nullptr &&
      (renderer->GetNativeResolution(renderer->currentAdapter, renderer->currentOutput, mode) ||
       renderer->GetNativeResolution(0, 0, mode));
  if (known) {
    SetIntOutArg(args, 0, mode.width);
    SetIntOutArg(args, 1, mode.height);
    return;
  }
  LogPrintf(ERROR, SCRIPT,
            "Render.GetNativeResolution: Could not determine native resolution, returning "
            "1920x1080");
  SetIntOutArg(args, 0, kFallbackWidth);
  SetIntOutArg(args, 1, kFallbackHeight);
}

void GetRenderingResolution(ScriptArgs* args, Funct* /*funct*/) {
  const Renderer* renderer = GetRenderer();
  SetIntOutArg(args, 0, renderer != nullptr ? static_cast<int32_t>(renderer->currentWidth) : 0);
  SetIntOutArg(args, 1, renderer != nullptr ? static_cast<int32_t>(renderer->currentHeight) : 0);
}

void GetSupportedResolutions(ScriptArgs* args, Funct* /*funct*/) {
  GenericArray<ScriptInt>* widths = IntArrayArg(args, 0);
  GenericArray<ScriptInt>* heights = IntArrayArg(args, 1);
  // Clearing comes before every early return, so a script finds empty arrays rather than stale
  // sizes when the renderer or a mode source is missing. An array that is valid alone is cleared
  // too.
  if (widths != nullptr) PlainElementArray<ScriptInt>::Clear(*widths, false);
  if (heights != nullptr) PlainElementArray<ScriptInt>::Clear(*heights, false);
  const Renderer* renderer = GetRenderer();
  if (widths == nullptr || heights == nullptr || renderer == nullptr) return;

  uint32_t max_width = 0;
  uint32_t max_height = 0;
  const Engine* engine = Engine::Get();
  // The two maxima count only when this is true; otherwise they stay 0 and must not be compared.
  const bool limited = engine != nullptr && engine->GetResolutionLimit(max_width, max_height);
  uint32_t adapter = 0;
  uint32_t output = 0;
  if (!FindModeSource(*renderer, adapter, output)) return;

  RenderDisplayMode mode;
  for (uint32_t i = 0; renderer->GetDisplayMode(adapter, output, i, &mode); ++i) {
    if (mode.hidden || HoldsPair(*widths, *heights, mode.width, mode.height)) continue;
    // One side reaching its maximum is enough to drop a mode: under 2560 by 1440, 1920x1080 stays
    // and 2560x1080 goes.
    if (limited && (mode.width >= max_width || mode.height >= max_height)) continue;
    // Both pushes belong together: index i of the two arrays describes one mode, and HoldsPair
    // relies on it.
    widths->Push(static_cast<ScriptInt>(mode.width));
    heights->Push(static_cast<ScriptInt>(mode.height));
  }
}

void MakeScreenshot(ScriptArgs* args, Funct* /*funct*/) {
  const char* path = GetTextArg(args, 0);
  // Scripts get the checked form: the default name, a relative name or a "$profile:" path.
  if (Engine* engine = Engine::Get()) engine->RequestScriptScreenshot(path);
}

void GetFPS(ScriptArgs* /*args*/, Funct* funct) {
  const Engine* engine = Engine::Get();
  // Divided in double and narrowed last: a frame of 0.02 s gives 50. This is the same figure that
  // ProfileData::Refresh puts into values[0].
  SetFloatResult(funct->result,
                 engine != nullptr ? static_cast<float>(1.0 / engine->last_frame_time) : 0.0f);
}

void GetFrameTimeS(ScriptArgs* /*args*/, Funct* funct) {
  const Engine* engine = Engine::Get();
  // In seconds, whereas values[1] of the profile data holds the same time in milliseconds.
  SetFloatResult(funct->result,
                 engine != nullptr ? static_cast<float>(engine->last_frame_time) : 0.0f);
}

void GetPlatform(ScriptArgs* /*args*/, Funct* funct) {
  SetIntResult(funct->result, kPlatformLinux);
}

void IsConsoleApp(ScriptArgs* /*args*/, Funct* funct) {
  SetBoolResult(funct->result, true);
}

}  // namespace System

namespace API {

SystemAPI::SystemAPI() : APIRegistrator("System") {}

void SystemAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    // The typed field makes a function of another signature fail to compile in the table; the cast
    // to void* in the loop below would hide the mismatch.
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"MemoryValidation", System::MemoryValidation},
      {"MemoryAllocationCount", System::MemoryAllocationCount},
      {"MemoryAllocationKB", System::MemoryAllocationKB},
      {"GetCLIParam", System::GetCLIParam},
      {"IsCLIParam", System::IsCLIParam},
      {"ImportFromClipboard", System::ImportFromClipboard},
      {"ExportToClipboard", System::ExportToClipboard},
      {"GetProfileName", System::GetProfileName},
      {"GetMachineName", System::GetMachineName},
      {"GetUnixTime", System::GetUnixTime},
      {"GetHourMinuteSecond", System::GetHourMinuteSecond},
      {"GetHourMinuteSecondUTC", System::GetHourMinuteSecondUTC},
      {"GetYearMonthDay", System::GetYearMonthDay},
      {"GetYearMonthDayUTC", System::GetYearMonthDayUTC},
      {"GetProfileData", System::GetProfileData},
      {"GetTickCount", System::GetTickCount},
      {"GetAdapterName", System::GetAdapterName},
      {"GetNativeResolution", System::GetNativeResolution},
      {"GetRenderingResolution", System::GetRenderingResolution},
      {"GetSupportedResolutions", System::GetSupportedResolutions},
      {"MakeScreenshot", System::MakeScreenshot},
      {"GetFPS", System::GetFPS},
      {"GetFrameTimeS", System::GetFrameTimeS},
      // One body with FileIO's, its access check and messages included.
      {"FindFiles", FileIO::FindFiles},
      {"GetPlatform", System::GetPlatform},
      {"IsConsoleApp", System::IsConsoleApp},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

// Constructed during static initialisation, so its constructor must not depend on the engine or a
// script context existing.
SystemAPI SystemAPIRegistrator;

}  // namespace API
}  // namespace tsr
