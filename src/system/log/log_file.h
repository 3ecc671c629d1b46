#pragma once
// One text file of the engine log in the logs folder ("$logs:"). It opens itself
// at its first write, starts with a header naming the file and the start time,
// prefixes every line with the local time of day and flushes after every write,
// so the file is complete up to its last line even when the process dies.

#include <cstdint>
#include <cstdio>

#include "system/threads/critical_section.h"
#include "system/time/date_time.h"

namespace tsr {

class LogFile {
 public:
  enum Flags : uint32_t {
    kTruncate = 1,         // the first open empties the file ("w" instead of "a+")
    kOpened = 0x80000000,  // the first open has succeeded
  };
  static constexpr uint32_t kMaxPath = 280;
  static constexpr uint32_t kPrintfBufferSize = 16384;

  LogFile() = default;
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  ~LogFile();

  // The file's name inside the logs folder; only read before the first open.
  void SetName(const char* name);
  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint32_t flags() const { return flags_; }
  // The name until the first open succeeds, the native path afterwards.
  const char* path() const { return path_; }

  // True when the stream is usable, opening it (and writing the header) when
  // needed. Without a file system nothing is opened.
  bool Open();
  // Formats into a 16384-byte buffer (longer texts are cut) and writes it.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes the current local time as "hh:mm:ss.mmm " and the line unchanged.
  void WriteLine(const char* line);
  // The same with the given local time.
  void WriteLineAt(const DateTime& local_time, const char* line);

 private:
  bool OpenFirst();
  void WriteHeader(const char* native_path);

  CriticalSection lock_;
  std::FILE* file_ = nullptr;
  uint32_t flags_ = 0;
  char path_[kMaxPath + 1] = {};
};

// fprintf through the runtime library.
void FilePrintf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tsr
