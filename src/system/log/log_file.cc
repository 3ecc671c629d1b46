/*
 * Writes timestamped lines and free text to a log file that is opened on demand. Printf and
 * WriteLineAt both call Open, which tries OpenFirst while there is no stream; OpenFirst in turn
 * has WriteHeader write the opening lines through Printf. These calls nest while lock_ is held, so
 * the lock must let its owner enter again. When no stream can be opened, the text is dropped and
 * the next write tries again.
 */
#include "system/log/log_file.h"

#include <limits.h>

#include <cstdarg>
#include <cstring>

#include "system/io/file_system.h"

namespace tsr {
namespace {

constexpr const char* kLogsPrefix = "$logs:";
constexpr const char* kHeaderRule = "---------------------------------------------\n";
constexpr size_t kTimeTextSize = 256;

// Copies at most `capacity` - 1 characters and always terminates.
void CopyTerminated(char* destination, const char* text, size_t capacity) {
  // The capacity must be at least 1, since 0 would wrap around in the subtraction.
  size_t length = strnlen(text, capacity - 1);
  std::memcpy(destination, text, length);
  destination[length] = '\0';
}

// "$logs:" and the name, joined as an engine path: the prefix ends in ':', so
// no separator goes between them.
bool BuildEnginePath(const char* name, char* out, size_t capacity) {
  int written = std::snprintf(out, capacity, "%s%s", kLogsPrefix, name);
  // snprintf returns the length it needed, so a result of `capacity` or more means a cut path,
  // which is refused.
  return written >= 0 && static_cast<size_t>(written) < capacity;
}

}  // namespace

void FilePrintf(std::FILE* stream, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
}

LogFile::~LogFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void LogFile::SetName(const char* name) {
  CriticalSectionGuard guard(lock_);
  // After the first open path_ holds the native path, which a new name must not replace.
  if (flags_ & kOpened) return;
  CopyTerminated(path_, name ? name : "", sizeof path_);
}

bool LogFile::Open() {
  CriticalSectionGuard guard(lock_);
  if (file_ != nullptr) return true;
  if (!(flags_ & kOpened)) {
    // Returning here skips the bare-name fallback, so a line logged before the file system exists
    // creates no file in the current folder.
    if (!HasFileSystem()) return false;
    if (OpenFirst()) return true;
  }
  // The logs folder could not be used: append to the bare name instead, in the
  // current folder and without a header. The next write tries the folder again.
  if (path_[0] == '\0') return false;
  file_ = std::fopen(path_, "a");
  return file_ != nullptr;
}

bool LogFile::OpenFirst() {
  FileSystem* file_system = GetFileSystem();
  if (file_system == nullptr) return false;
  // The longest name needs 6 + 280 + 1 = 287 bytes of these 296.
  char engine_path[kMaxPath + 16];
  if (!BuildEnginePath(path_, engine_path, sizeof engine_path)) return false;
  char native_path[PATH_MAX];
  if (!file_system->ResolvePath(engine_path, native_path, sizeof native_path)) return false;
  file_ = std::fopen(native_path, (flags_ & kTruncate) ? "w" : "a+");
  if (file_ == nullptr) return false;
  CopyTerminated(path_, native_path, sizeof path_);
  flags_ |= kOpened;
  // file_ is already set, so the Open inside Printf returns at once instead of starting another
  // first open.
  WriteHeader(native_path);
  return true;
}

void LogFile::WriteHeader(const char* native_path) {
  Printf("%s", kHeaderRule);
  Printf("Log %s started at ", native_path);
  // One clock reading feeds both conversions, so the local and UTC times name the same instant.
  uint64_t now = 0;
  GetSystemFileTime(&now);
  DateTime local;
  DateTime utc;
  FileTimeToLocalDateTime(now, &local);
  FileTimeToDateTime(now, &utc);
  char text[kTimeTextSize];
  int length = std::snprintf(
      text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u (%04u-%02u-%02u %02u:%02u:%02u UTC)",
      unsigned{local.year}, unsigned{local.month}, unsigned{local.day}, unsigned{local.hour},
      unsigned{local.minute}, unsigned{local.second}, unsigned{utc.year}, unsigned{utc.month},
      unsigned{utc.day}, unsigned{utc.hour}, unsigned{utc.minute}, unsigned{utc.second});
  if (length > 0) {
    // The reported length may exceed what was stored, so at most 255 characters are written.
    std::fwrite(text, 1, static_cast<size_t>(length) < sizeof text ? length : sizeof text - 1,
                file_);
    std::fflush(file_);
  }
  Printf("\n\n");
}

void LogFile::Printf(const char* format, ...) {
  CriticalSectionGuard guard(lock_);
  if (!Open()) return;
  char buffer[kPrintfBufferSize];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  std::fputs(buffer, file_);
  std::fflush(file_);
}

void LogFile::WriteLine(const char* line) {
  // Under the lock, so the prefixes of a file's lines never go back in time.
  CriticalSectionGuard guard(lock_);
  uint64_t now = 0;
  GetSystemFileTime(&now);
  DateTime local;
  FileTimeToLocalDateTime(now, &local);
  WriteLineAt(local, line);
}

void LogFile::WriteLineAt(const DateTime& local_time, const char* line) {
  CriticalSectionGuard guard(lock_);
  if (!Open()) return;
  // Zero padding keeps the prefix at 13 characters, as in "09:05:03.007 ".
  FilePrintf(file_, "%02d:%02d:%02d.%03d ", int{local_time.hour}, int{local_time.minute},
             int{local_time.second}, int{local_time.millisecond});
  std::fputs(line, file_);
  std::fflush(file_);
}

}  // namespace tsr
