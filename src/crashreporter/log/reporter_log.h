#pragma once
// The crash reporter's own log: one timestamped line per step of a run.

#include <cstdint>
#include <string>

#include "crashreporter/input/input_record.h"
#include "system/strings/dyn_string.h"

namespace tsr {

// The log file's path; empty until the run has chosen it. Lines logged before
// then are dropped.
extern DynStringBase ReporterLogPath;

// A message is cut to this many characters.
inline constexpr uint32_t kReporterLogMaxMessage = 16382;

// printf-style. Appends "hh:mm:ss:mmm CRASH REPORT : <message>\n" (local time)
// to ReporterLogPath, opening and closing the file for every line so that the
// game can read it at any time and nothing is lost if the reporter dies. A
// line that cannot be written is dropped silently.
void ReporterLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Keeps the lines logged on this thread while ReporterLogPath is empty, so that
// what runs before the log's file is known (the GPU crash file search inside
// the input parse) still reaches the log. Each line keeps the time it was
// logged. The lines of a hold that ends unreleased are dropped; a hold made
// inside another keeps the lines until it ends, then the outer one does again.
class ReporterLogHold {
 public:
  ReporterLogHold();
  ~ReporterLogHold();
  ReporterLogHold(const ReporterLogHold&) = delete;
  ReporterLogHold& operator=(const ReporterLogHold&) = delete;

  // Ends the hold: writes the held lines, in the order they were logged, to
  // ReporterLogPath (dropped while it is empty).
  void Release();

 private:
  std::string lines_;
  std::string* outer_;  // the hold this one is made inside, if any
  bool active_ = true;
};

// The log file of a run whose record has a logs path. A CRASH logs into the
// game's own "console.log" when that file is attached, else "CrashReporter.log";
// any other event gets a file of its own in ".crashReporter/", named by the
// local `start_time`, the error type and the sequence number. That folder is
// created here when missing.
DynStringBase MakeReporterLogPath(const ReportInputRecord& record, uint64_t start_time);

}  // namespace tsr
