#include "crashreporter/log/report_history.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/native_path.h"
#include "system/time/date_time.h"

namespace tsr {
namespace {

constexpr StringView kHistoryFileName = "CrashReports.log";

// Only runs that attach the game's console log keep a history.
constexpr StringView kConsoleLogName = "console.log";

FILE* OpenFile(StringView path, const char* mode) {
  const std::optional<std::string> native_path = platform::NativePath(path.sv());
  return native_path ? std::fopen(native_path->c_str(), mode) : nullptr;
}

// A logs path inside a "logs" folder (a per-run subfolder such as logs/logs_<date>) keeps
// the history next to the runs in that folder; any other path holds it directly.
DynStringBase HistoryPath(StringView logs_path) {
  DynStringBase path(logs_path);
  StripFileName(&path);
  if (path.sv().find("/logs/") == std::string_view::npos) {
    path.Assign(logs_path);
    path.AppendChar('/');
  }
  path.Append(kHistoryFileName);
  return path;
}

DynStringBase HistoryLine(const DynStringBase& text) {
  uint64_t now = 0;
  GetSystemFileTime(&now);
  DateTime utc;
  FileTimeToDateTime(now, &utc);
  DynStringBase time;
  time.Format(32, "%04u-%02u-%02u %02u:%02u:%02u (UTC)", unsigned{utc.year}, unsigned{utc.month},
              unsigned{utc.day}, unsigned{utc.hour}, unsigned{utc.minute}, unsigned{utc.second});
  DynStringBase line;
  line.Format(64, "%s : Version: %d.%d.%d.%d - ", time.c_str(), 1, 1, 0, 42);
  // The game reads the file line by line: no text may start a line of its own.
  for (const char c : text.sv()) {
    const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    line.AppendChar(control ? ' ' : c);
  }
  line.AppendChar('\n');
  return line;
}

}  // namespace

bool StringViewList::Contains(const GenericArray<StringView>& list, StringView text) {
  for (const StringView& item : list) {
    if (item == text) return true;
  }
  return false;
}

void StripFileName(DynStringBase* path) {
  const size_t separator = path->sv().find_last_of("/\\:");
  if (separator == std::string_view::npos) {
    path->Assign(nullptr, 0);
    return;
  }
  // A shared block must not be cut under its other holders.
  if (path->MakeUnique()) path->SetLength(static_cast<uint32_t>(separator + 1));
}

void AppendCrashReportsLog(ReportInputRecord record, DynStringBase text) {
  if (record.errorType != ReportErrorType::CRASH || record.profilePath.empty() ||
      !StringViewList::Contains(record.attachedFiles, kConsoleLogName)) {
    return;
  }
  // An empty logs path stands for the profile path, as everywhere in the run; taken
  // literally it would put the history at the file system's root.
  const StringView logs_path = record.logsPath.empty() ? record.profilePath : record.logsPath;
  const DynStringBase path = HistoryPath(logs_path);
  const DynStringBase line = HistoryLine(text);
  FILE* file = OpenFile(path.view(), record.mode == "Server" ? "ab" : "wb");
  if (!file) return;
  std::fwrite(line.c_str(), 1, line.Length(), file);
  std::fclose(file);
}

}  // namespace tsr
