/*
 * Turns each message into a timestamped line and appends it to the file at ReporterLogPath or,
 * while that path is empty, to the current thread's innermost hold. Holds are chained through
 * held_lines and outer_, so they must end in reverse order of creation and on the thread that made
 * them. MakeReporterLogPath returns a path without setting ReporterLogPath; that has to be
 * assigned before Release, or the held lines are lost.
 */
#include "crashreporter/log/reporter_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "crashreporter/log/report_history.h"
#include "platform/files/native_path.h"
#include "system/io/file_util.h"
#include "system/time/date_time.h"

namespace tsr {
namespace {

constexpr StringView kAttachedConsoleLogName = "console.log";
constexpr StringView kCrashLogName = "CrashReporter.log";
constexpr StringView kEventLogFolder = ".crashReporter/";

// Binary append mode keeps earlier content and writes the bytes unchanged.
void AppendToFile(StringView path, const char* data, size_t size) {
  const std::optional<std::string> native_path = platform::NativePath(path.sv());
  if (!native_path) return;
  FILE* file = std::fopen(native_path->c_str(), "ab");
  if (!file) return;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// Where this thread's lines go while the log's file is not known; null when
// they are dropped.
thread_local std::string* held_lines = nullptr;

// "hh:mm:ss:mmm CRASH REPORT : <message>\n" in local time.
std::string FormatLine(const char* format, va_list args) {
  char message[kReporterLogMaxMessage + 1];
  const int formatted = std::vsnprintf(message, sizeof(message), format, args);
  // vsnprintf returns the untruncated length, so it is capped at what the buffer holds: 20000
  // becomes 16382. A formatting error returns a negative value and leaves the message empty.
  const size_t message_length =
      formatted < 0 ? 0 : std::min<size_t>(static_cast<size_t>(formatted), kReporterLogMaxMessage);

  uint64_t now = 0;
  GetSystemFileTime(&now);
  DateTime local;
  FileTimeToLocalDateTime(now, &local);
  char prefix[64];
  const int prefix_length = std::snprintf(
      prefix, sizeof(prefix), "%02u:%02u:%02u:%03u CRASH REPORT : ", unsigned{local.hour},
      unsigned{local.minute}, unsigned{local.second}, unsigned{local.millisecond});

  std::string line;
  line.reserve(static_cast<size_t>(prefix_length) + message_length + 1);
  line.append(prefix, static_cast<size_t>(prefix_length));
  line.append(message, message_length);
  line.push_back('\n');
  return line;
}

}  // namespace

DynStringBase ReporterLogPath;

void ReporterLog(const char* format, ...) {
  // The log's file is chosen once the input is known; until then there is
  // nowhere to write, unless a hold keeps the lines.
  const bool to_file = !ReporterLogPath.IsEmpty();
  // Tested before formatting, so a line that would be dropped costs no formatting work.
  if (!to_file && !held_lines) return;

  va_list args;
  va_start(args, format);
  const std::string line = FormatLine(format, args);
  va_end(args);
  if (to_file) {
    AppendToFile(ReporterLogPath.view(), line.data(), line.size());
  } else {
    held_lines->append(line);
  }
}

ReporterLogHold::ReporterLogHold() : outer_(held_lines) {
  held_lines = &lines_;
}

ReporterLogHold::~ReporterLogHold() {
  // After Release the outer hold is already current again, so restoring it twice could displace a
  // hold made since.
  if (active_) held_lines = outer_;
}

void ReporterLogHold::Release() {
  if (!active_) return;
  active_ = false;
  held_lines = outer_;
  // With no path set, the lines are discarded here and not passed to the outer hold.
  if (!lines_.empty() && !ReporterLogPath.IsEmpty()) {
    AppendToFile(ReporterLogPath.view(), lines_.data(), lines_.size());
  }
  lines_.clear();
}

// The slash is added unconditionally, so an empty logs path would give a path starting at the
// root. A CRASH with logs path "logs" and no attached console log gives "logs/CrashReporter.log".
DynStringBase MakeReporterLogPath(const ReportInputRecord& record, uint64_t start_time) {
  DynStringBase path(record.logsPath);
  path.AppendChar('/');
  if (record.errorType == ReportErrorType::CRASH) {
    const bool has_console_log =
        StringViewList::Contains(record.attachedFiles, kAttachedConsoleLogName);
    path.Append(has_console_log ? kAttachedConsoleLogName : kCrashLogName);
    return path;
  }
  path.Append(kEventLogFolder);
  // One level only: the logs folder itself is the game's.
  if (!FileExists(path.view())) MakeDirectory(path.view());
  DateTime local;
  FileTimeToLocalDateTime(start_time, &local);
  path.AppendFormat(32, "%04u-%02u-%02u_%02u-%02u-%02u_", unsigned{local.year},
                    unsigned{local.month}, unsigned{local.day}, unsigned{local.hour},
                    unsigned{local.minute}, unsigned{local.second});
  path.Append(record.errorTypeText);
  // The sequence number keeps events of the same type that start within one second in separate
  // files.
  path.AppendFormat(16, "_%u.log", record.seqNum);
  return path;
}

}  // namespace tsr
