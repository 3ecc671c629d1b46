#pragma once
// One run of the crash reporter, from reading the event description to the
// process exit code.

#include <cstdint>
#include <functional>
#include <optional>

#include "crashreporter/files/report_packing.h"
#include "crashreporter/input/input_record.h"
#include "crashreporter/log/reporter_log.h"
#include "crashreporter/upload/report_upload.h"
#include "crashreporter/window/crash_dialog.h"
#include "system/containers/generic_array.h"
#include "system/core/disable_copy.h"
#include "system/strings/dyn_string.h"
#include "system/strings/string_view.h"

namespace tsr {

// The ways a run ends.
enum class RunEnd {
  kInputUnreadable,     // the input could not be opened
  kNoProfilePath,       // nothing to log to: the game gave no profile folder
  kNotReportable,       // no error type or no backend token
  kIgnoredException,    // the exception text holds an ignored text
  kVmeWithAddons,       // script exceptions are not reported while add-ons run
  kVmeFromForgedesk,    // nor from the editor
  kReadyForHttpClient,  // passed every filter; sending starts with the HTTP client
  kHttpClientFailed,    // the HTTP client did not start
  kDisabled,            // the input disabled reporting
  kCanceledByUser,      // the summary window was closed without sending
  kFinished,            // the report was sent, whatever the backend answered
};

int ExitCode(RunEnd end);

// What a run calls out to for the summary window, the upload and the packing.
// The defaults are the real ones; tests put in their own.
struct ReporterRunHooks {
  // Starts the window system while the run has no other thread, ahead of the
  // summary window.
  std::function<void()> prepare_dialog;
  std::function<CrashDialogResult(StringView summary)> show_dialog;
  std::function<void(StringView user_name, const ReportInputRecord& record, ReportBytes dump,
                     ReportBytes logs, StringView message)>
      send_report;
  ReportPackingSteps packing;

  // StartWindowSystem, ShowCrashDialog, SendCrashReport and the real packing
  // steps.
  static ReporterRunHooks Default();
};

// The state of one run. The record views into the input text, which this
// object holds until the run is over.
class ReporterRun : private CDisableCopyMove {
 public:
  explicit ReporterRun(ReporterRunHooks hooks = ReporterRunHooks::Default());

  // The whole run: Prepare, the window system's start when the run has a
  // window, then Report when the event is to be reported.
  RunEnd Run();
  // Reads the input, opens the log and filters the event; kReadyForHttpClient
  // when it is to be reported.
  RunEnd Prepare();
  // Starts the HTTP client; when the input disabled reporting, posts the
  // analytics record and ends, otherwise PackAndSend with the analytics post
  // as the packing's first step, so that the window does not wait for the
  // network. The client is stopped again before this returns.
  RunEnd Report();
  // Runs `first` (when given), then packs the files, on a worker thread while
  // the summary window is up (unless the run has none); Send waits for both
  // and sends the archives, Close stops the packing once `first` is done.
  RunEnd PackAndSend(std::function<void()> first = {});

  const ReportInputRecord& record() const { return record_; }
  StringView user_name() const { return user_name_.view(); }

 private:
  bool ReadInput();
  void ReadUserName();
  void ParseInput();
  bool OpenLog(ReporterLogHold& held_lines);
  void SetDumpPath();
  std::optional<RunEnd> FilterEvent();
  void DecideWindow();
  std::optional<RunEnd> FilterScriptException();
  std::function<void()> PrepareAnalyticsPost() const;
  bool AskUserToSend(const GenericArray<StringView>& file_list, ReportPacking& packing,
                     DynStringBase* message);

  ReporterRunHooks hooks_;
  uint64_t start_time_ = 0;
  DynStringBase input_text_;
  DynStringBase user_name_;
  ReportInputRecord record_;
  DynStringBase dump_path_copy_;  // the mini-dump path in '/' form; the record views it
};

// Starts the process-wide HTTP client and waits until it is ready; false when
// it did not start, in which case it is already stopped again.
bool StartHttpClient();

// Stops the HTTP client's connections and threads and waits until they are
// gone. Every run that started the client stops it before returning, so that no
// connection thread is still inside libcurl while the process exits.
void StopHttpClient();

// The text of the error shown when the HTTP client does not start.
inline constexpr char kHttpClientFailedText[] = "Failed to initialize Http Client!";
inline constexpr char kErrorBoxCaption[] = "Tessaryn Crash Reporter Error";

// Logs and shows that the HTTP client did not start. A run without a window
// has nobody to close a message box, so the text goes to standard error.
void ReportHttpClientFailure(bool no_window);

// The analytics post counts as done only for an answer of 200 without error.
bool AnalyticsPostSucceeded(int32_t error, int32_t status);

// The steps after the analytics post. Each takes what it needs of the record by
// value where the record is handed on, as the steps that follow may change it.

// When the input disabled reporting: logs the cancel, writes "DISABLED" to the
// report history and answers true; the run then ends.
bool CancelIfDisabled(const ReportInputRecord& record);

// "dxDiag.txt", then the record's attached files in input order.
GenericArray<StringView> MakeReportFileList(const ReportInputRecord& record);

// Sets the record's crash content from its error text by error type: the
// script call-stack pass for CRASH, VME and ASSERT, with the exception text
// standing in where that pass finds nothing; the error text as given for the
// other types.
void ChooseCrashContent(ReportInputRecord& record);

// The whole run of the crash reporter; returns the process exit code. The
// command line is read from the platform layer, where main() stored it.
int WinMain();

}  // namespace tsr
