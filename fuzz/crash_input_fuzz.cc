// The event description a crashed program hands the crash reporter: its key:value lines are
// parsed into a record, the record's lists and fields read as the reporter reads them (version,
// system and render information, add-ons, the last known position, attached names resolved
// inside their folder, the error text turned into report content), and an "amd-paths" line runs
// the AMD dump search inside a scratch folder on a fake clock. Every text of the record must lie
// inside the input (or be one of its static defaults).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crashreporter/files/amd_dump_search.h"
#include "crashreporter/input/input_record.h"
#include "crashreporter/input/report_filters.h"
#include "crashreporter/input/report_path.h"
#include "crashreporter/input/script_call_stack.h"
#include "platform/threads/clock.h"

namespace {

// Real descriptions are a few kilobytes; the error text is free-form and may be long.
constexpr size_t kMaxInputBytes = 64 * 1024;

// The search's clock: it moves only when the search sleeps, from the same start every input.
constexpr uint64_t kStart = 133540000000000000ull;
uint64_t fake_now = kStart;

void FakeGetTime(uint64_t* file_time) {
  *file_time = fake_now;
}

void FakeSleep(uint32_t milliseconds) {
  fake_now += uint64_t{milliseconds} * 10000;
}

void WriteAtStart(const std::string& path) {
  std::ofstream(path, std::ios::binary) << "dump";
  const int64_t unix_ticks =
      static_cast<int64_t>(kStart) - static_cast<int64_t>(tsr::platform::kFileTimeUnixEpoch);
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = unix_ticks / 10000000;
  times[0].tv_nsec = times[1].tv_nsec = (unix_ticks % 10000000) * 100;
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// A scratch folder with a fresh dump and its companion in it and in its one subfolder "rgd";
// every copy the search makes lands on a file of the same name and content, so no input
// changes what the next one finds. Removed at exit.
const std::string& Scratch() {
  static const std::string* folder = [] {
    std::string made = (std::filesystem::temp_directory_path() / "tsr_crash_input_XXXXXX").string();
    if (mkdtemp(made.data()) == nullptr) std::abort();
    std::filesystem::create_directory(made + "/rgd");
    for (const char* name : {"/x.rgd", "/x.txt", "/rgd/x.rgd", "/rgd/x.txt"}) {
      WriteAtStart(made + name);
    }
    std::atexit([] { std::filesystem::remove_all(*folder); });
    return new std::string(made);
  }();
  return *folder;
}

// A folder text of the input placed inside the scratch folder: refused when a ".." part could
// lead out of it.
bool InsideScratch(tsr::StringView folder, std::string* path) {
  std::string resolved;
  if (!tsr::ResolveInsideFolder(folder, &resolved)) return false;
  *path = Scratch() + "/" + std::string(folder.text, folder.length);
  return std::string(folder.text, folder.length).find("..") == std::string::npos;
}

struct Bounds {
  const char* begin;
  const char* end;
  void Check(tsr::StringView view) const {
    if (view.length == 0) return;
    // The static defaults ("<missing>", "UNKNOWN", the error type names) are short literals.
    if (view.text >= begin && view.text + view.length <= end) return;
    if (view == "<missing>" || view == "UNKNOWN") return;
    __builtin_trap();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Scratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tsr::StringView input(text.data(), static_cast<uint32_t>(text.size()));
  tsr::InputParseState state;
  tsr::ReportInputRecord record = tsr::ParseInputLines(input, &state);

  const Bounds bounds{text.data(), text.data() + text.size()};
  for (tsr::StringView view : {record.backendUrl,
                               record.backendToken,
                               record.mode,
                               record.commandLine,
                               record.exceptionType,
                               record.lastKnownPos,
                               record.errorText,
                               record.profilePath,
                               record.logsPath,
                               record.miniDumpPath,
                               record.engineSettingsPath,
                               record.gameSettingsPath,
                               record.clientIdentity,
                               record.serverRoomId,
                               record.serverId,
                               record.sessionId,
                               record.backendEnv,
                               record.versionText,
                               record.branch,
                               record.systemInfo.cpu,
                               record.systemInfo.os,
                               record.systemInfo.renderInfo.gpu,
                               record.systemInfo.renderInfo.driverVersion,
                               record.systemInfo.renderInfo.driverVersionDate,
                               state.amd_source_folder,
                               state.amd_target_folder}) {
    bounds.Check(view);
  }
  for (tsr::StringView device : record.systemInfo.renderInfo.outputDevices) bounds.Check(device);
  for (const tsr::AddonEntry& addon : record.addons) {
    bounds.Check(addon.name);
    bounds.Check(addon.id);
    bounds.Check(addon.version);
  }
  std::string resolved;
  for (tsr::StringView name : record.attachedFiles) {
    bounds.Check(name);
    // A name that resolves stays inside its folder: no part climbs out, none is absolute.
    if (tsr::ResolveInsideFolder(name, &resolved)) {
      if (resolved.rfind("/", 0) == 0 || resolved == ".." || resolved.rfind("../", 0) == 0 ||
          resolved.find("/../") != std::string::npos) {
        __builtin_trap();
      }
    }
    tsr::IsPlainRelativeName(name);
  }
  tsr::ParseLastKnownPos(record.lastKnownPos);
  tsr::PassesReportGate(record);
  tsr::ContainsIgnoredText(record.exceptionType);

  tsr::CrashContent content;
  tsr::ParseScriptCallStack(&content, record);
  for (const tsr::ContentVariable& variable : content.variables) bounds.Check(variable.value);

  std::string source;
  std::string target;
  if (state.has_amd_paths && InsideScratch(state.amd_source_folder, &source) &&
      InsideScratch(state.amd_target_folder, &target)) {
    fake_now = kStart;
    tsr::FindAmdDumpFiles(tsr::StringView(source.data(), static_cast<uint32_t>(source.size())),
                          tsr::StringView(target.data(), static_cast<uint32_t>(target.size())),
                          record, {FakeGetTime, FakeSleep});
  }
  return 0;
}
