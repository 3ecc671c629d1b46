#include "crashreporter/files/amd_dump_search.h"

#include <optional>
#include <string>
#include <string_view>

#include "crashreporter/input/report_path.h"
#include "crashreporter/log/reporter_log.h"
#include "platform/files/file_ops.h"
#include "system/strings/dyn_string.h"
#include "system/strings/fixed_string.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

using PathText = FixedString512;

constexpr const char* kDumpPattern = "*.rgd";

StringView TrimRight(StringView text) {
  while (text.length > 0 && IsTextSpace(text.text[text.length - 1])) --text.length;
  return text;
}

// The folder ready for a name to be appended, or nothing when it does not fit.
std::optional<PathText> FolderPath(StringView folder) {
  PathText path;
  if (!path.Assign(TrimRight(folder))) return std::nullopt;
  if (path.IsEmpty() || !IsSlash(path.c_str()[path.Length() - 1])) {
    if (!path.AppendChar('/')) return std::nullopt;
  }
  return path;
}

std::optional<PathText> Join(const PathText& folder, StringView name) {
  PathText path(folder);
  if (!path.Append(name)) return std::nullopt;
  return path;
}

// The text after the second-to-last run of separators; the whole path when it
// has fewer than two runs.
StringView AttachedNameOf(StringView path) {
  uint32_t last_start = StringView::kNotFound;      // just after the last run
  uint32_t previous_start = StringView::kNotFound;  // just after the run before it
  for (uint32_t i = 0; i < path.length; ++i) {
    if (!IsSlash(path.text[i])) continue;
    while (i + 1 < path.length && IsSlash(path.text[i + 1])) ++i;
    previous_start = last_start;
    last_start = i + 1;
  }
  if (previous_start == StringView::kNotFound) return path;
  return StringView(path.text + previous_start, path.length - previous_start);
}

// Milliseconds from `reference` to `time`, rounded toward zero.
int64_t SignedDiffMs(uint64_t time, uint64_t reference) {
  return (static_cast<int64_t>(time) - static_cast<int64_t>(reference)) / 10000;
}

bool SearchLimitReached(const AmdSearchWaits& waits, uint64_t reference) {
  uint64_t now = 0;
  waits.get_time(&now);
  // A clock set back counts as the end too, so the wait cannot stretch.
  return now < reference || FileTimeDiffMs(now, reference) >= kAmdSearchLimitMs;
}

// The first dump in listing order written within the freshness window.
std::optional<std::string> FindFreshDump(const PathText& pattern, uint64_t reference) {
  platform::FileSearch search;
  if (!search.Open(pattern.view().sv())) return std::nullopt;
  platform::FoundFile found;
  while (search.Next(&found)) {
    // Only a Windows name can come from the tool; a backslash would lead this
    // name into another folder.
    if (found.name.find('\\') != std::string::npos) continue;
    const int64_t diff = SignedDiffMs(found.info.last_write_time, reference);
    if (diff > -kAmdFreshnessMs && diff < kAmdFreshnessMs) {
      ReporterLog("RGD file %s found (time %d)", found.name.c_str(), static_cast<int>(diff));
      return found.name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> WaitForFreshDump(const PathText& pattern, const AmdSearchWaits& waits) {
  uint64_t reference = 0;
  waits.get_time(&reference);
  for (;;) {
    waits.sleep(kAmdPollPeriodMs);
    if (std::optional<std::string> dump = FindFreshDump(pattern, reference)) return dump;
    if (SearchLimitReached(waits, reference)) return std::nullopt;
  }
}

bool IsPresentFile(const PathText& path) {
  platform::FileInfo info;
  return platform::GetFileInfo(path.view().sv(), &info) && !info.is_directory;
}

// The companion is written a little after the dump.
void CopyCompanion(ReportInputRecord& record, PathText target, PathText source,
                   const AmdSearchWaits& waits) {
  if (!target.SetExtension("txt") || !source.SetExtension("txt")) return;
  for (uint32_t poll = 0; poll < kAmdCompanionPolls; ++poll) {
    waits.sleep(kAmdCompanionPollPeriodMs);
    if (IsPresentFile(source)) {
      CopyAmdDumpFile(record, target.view(), source.view());
      return;
    }
  }
}

}  // namespace

void FindAmdDumpFiles(StringView source_dir, StringView target_dir, ReportInputRecord& record,
                      const AmdSearchWaits& waits) {
  ReporterLog("Looking for AMD file...");
  const std::optional<PathText> source_folder = FolderPath(source_dir);
  const std::optional<PathText> target_folder = FolderPath(target_dir);
  if (!source_folder || !target_folder) return;
  const std::optional<PathText> pattern = Join(*source_folder, kDumpPattern);
  if (!pattern) return;

  const std::optional<std::string> dump = WaitForFreshDump(*pattern, waits);
  if (!dump) return;
  const std::optional<PathText> target = Join(*target_folder, std::string_view(*dump));
  const std::optional<PathText> source = Join(*source_folder, std::string_view(*dump));
  if (!target || !source) return;
  CopyAmdDumpFile(record, target->view(), source->view());
  CopyCompanion(record, *target, *source, waits);
}

void CopyAmdDumpFile(ReportInputRecord& record, StringView target_path, StringView source_path) {
  if (!platform::CopyFileReplacing(source_path.sv(), target_path.sv())) {
    ReporterLog("Cannot copy %.*s to %.*s", static_cast<int>(source_path.length), source_path.text,
                static_cast<int>(target_path.length), target_path.text);
    return;
  }
  DynStringBase& name = record.addedFileNames.Push(DynStringBase(AttachedNameOf(target_path)));
  record.attachedFiles.Push(name.view());
}

}  // namespace tsr
