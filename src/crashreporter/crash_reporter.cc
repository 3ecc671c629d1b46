#include "crashreporter/crash_reporter.h"

#include <cstdio>
#include <string>
#include <utility>

#include "crashreporter/files/report_files.h"
#include "crashreporter/input/input_text.h"
#include "crashreporter/input/report_filters.h"
#include "crashreporter/input/report_path.h"
#include "crashreporter/input/script_call_stack.h"
#include "crashreporter/log/report_history.h"
#include "crashreporter/log/reporter_log.h"
#include "crashreporter/upload/report_json.h"
#include "crashreporter/upload/report_upload.h"
#include "crashreporter/window/summary_text.h"
#include "platform/crash_window.h"
#include "platform/message_box.h"
#include "platform/process/user_name.h"
#include "system/http/http_client.h"
#include "system/info/system_info.h"
#include "system/strings/fixed_string.h"
#include "system/time/date_time.h"

namespace tsr {
namespace {

constexpr StringView kDefaultDumpFileName = "dump.mdmp";
constexpr StringView kDxDiagFileName = "dxDiag.txt";
constexpr StringView kMissingContent = "<missing>";

// The text after the later of the last '/' and the last '\\'; "dump.mdmp"
// when the path has neither.
StringView DumpFileNameOf(StringView path) {
  const uint32_t slash = FindLastChar(path, '/');
  const uint32_t backslash = FindLastChar(path, '\\');
  uint32_t separator = slash;
  if (separator == StringView::kNotFound ||
      (backslash != StringView::kNotFound && backslash > separator)) {
    separator = backslash;
  }
  if (separator == StringView::kNotFound) return kDefaultDumpFileName;
  return StringView(path.text + separator + 1, path.length - separator - 1);
}

// Stops the HTTP client when the run leaves, whichever way it leaves.
class HttpClientRun : private CDisableCopyMove {
 public:
  bool Start() {
    started_ = StartHttpClient();
    return started_;
  }
  ~HttpClientRun() {
    if (started_) StopHttpClient();
  }

 private:
  bool started_ = false;
};

ReportPayload MakeAnalyticsPayload(const ReportInputRecord& record) {
  ReportPayload payload;
  payload.modeId = ParseModeId(record.mode);
  payload.addons = record.addons;
  payload.groupId = static_cast<int32_t>(record.errorType);
  payload.identity = record.clientIdentity;
  payload.roomId = record.serverRoomId;
  payload.serverId = record.serverId;
  payload.sessionId = record.sessionId;
  payload.environment = record.backendEnv;
  payload.build = record.build;
  payload.engineRevision = record.engineRevision;
  payload.gamecodeRevision = record.gamecodeRevision;
  payload.version = record.versionText;
  payload.branch = record.branch;
  payload.systemInfo = record.systemInfo;
  payload.reason = record.exceptionType;
  return payload;
}

ReportBytes BytesOf(const MemoryBuffer& buffer) {
  return ReportBytes{buffer.Data(), buffer.Size()};
}

}  // namespace

int ExitCode(RunEnd end) {
  return end == RunEnd::kInputUnreadable || end == RunEnd::kHttpClientFailed ? 1 : 0;
}

bool StartHttpClient() {
  RefPtr<SharedState<bool>> started = HttpClient::Init(new HttpClientConfig());
  if (started) {
    if (!started->IsDone()) started->Wait();
    if (started->result) return true;
  }
  StopHttpClient();
  return false;
}

void StopHttpClient() {
  RefPtr<SharedState<void>> stopped = HttpClient::Shutdown();
  if (stopped && !stopped->IsDone()) stopped->Wait();
  HttpClient::DestroyThread();
}

void ReportHttpClientFailure(bool no_window) {
  ReporterLog("%s", kHttpClientFailedText);
  if (no_window) {
    std::fprintf(stderr, "%s: %s\n", kErrorBoxCaption, kHttpClientFailedText);
    std::fflush(stderr);
    return;
  }
  platform::ShowErrorMessageBox(kHttpClientFailedText, kErrorBoxCaption);
}

bool AnalyticsPostSucceeded(int32_t error, int32_t status) {
  return error == kHttpOk && status == 200;
}

ReporterRunHooks ReporterRunHooks::Default() {
  ReporterRunHooks hooks;
  hooks.prepare_dialog = [] { platform::StartWindowSystem(); };
  hooks.show_dialog = [](StringView summary) { return ShowCrashDialog(summary); };
  hooks.send_report = [](StringView user_name, const ReportInputRecord& record, ReportBytes dump,
                         ReportBytes logs, StringView message) {
    SendCrashReport(user_name, record, dump, logs, message);
  };
  hooks.packing = ReportPackingSteps::Default();
  return hooks;
}

ReporterRun::ReporterRun(ReporterRunHooks hooks) : hooks_(std::move(hooks)) {}

RunEnd ReporterRun::Run() {
  const RunEnd prepared = Prepare();
  if (prepared != RunEnd::kReadyForHttpClient) return prepared;
  // The longest step before the window; no thread of the run is started yet.
  if (!record_.noDialog) hooks_.prepare_dialog();
  return Report();
}

RunEnd ReporterRun::Prepare() {
  GetSystemFileTime(&start_time_);
  if (!ReadInput()) return RunEnd::kInputUnreadable;
  ReadUserName();
  // The GPU crash file search inside the parse logs before the log's file is
  // known; its lines wait for it.
  ReporterLogHold held_lines;
  ParseInput();
  if (!OpenLog(held_lines)) return RunEnd::kNoProfilePath;
  SetDumpPath();
  if (std::optional<RunEnd> end = FilterEvent()) return *end;
  DecideWindow();
  if (std::optional<RunEnd> end = FilterScriptException()) return *end;
  if (record_.noDialog) ReporterLog("Started without dialog window! Automatically send Report.");
  return RunEnd::kReadyForHttpClient;
}

RunEnd ReporterRun::Report() {
  HttpClientRun client;
  if (!client.Start()) {
    ReportHttpClientFailure(record_.noDialog);
    return RunEnd::kHttpClientFailed;
  }
  std::function<void()> post_analytics = PrepareAnalyticsPost();
  if (record_.disabled) {
    post_analytics();
    CancelIfDisabled(record_);
    return RunEnd::kDisabled;
  }
  return PackAndSend(std::move(post_analytics));
}

RunEnd ReporterRun::PackAndSend(std::function<void()> first) {
  const GenericArray<StringView> file_list = MakeReportFileList(record_);
  // The packing works on its own copy of the record, so the content chosen
  // below and the window do not wait for it.
  ReportPacking packing(hooks_.packing);
  packing.Start(record_, file_list, std::move(first));
  ChooseCrashContent(record_);
  DynStringBase message;
  if (!record_.noDialog && !AskUserToSend(file_list, packing, &message)) {
    return RunEnd::kCanceledByUser;
  }
  const ReportArchives archives = packing.Finish();
  ReporterLog("Preparing Report");
  hooks_.send_report(user_name_.view(), record_, BytesOf(archives.dump), BytesOf(archives.logs),
                     message.view());
  ReporterLog("Crash Reporter Finished!");
  return RunEnd::kFinished;
}

// Writes the body here, from the record as it is now; the post that is
// returned may run on another thread, over its own copy of the record. A
// failed post is only logged: the crash report matters more than the record.
std::function<void()> ReporterRun::PrepareAnalyticsPost() const {
  const ReportPayload payload = MakeAnalyticsPayload(record_);
  DynStringBase body = WriteAnalyticsJson(payload);
  ReporterLog("Sending analytical data.");
  return [record = record_, body = std::move(body)] {
    const HttpResult result = PostAnalytics(record, body, kReportAttemptLimit);
    if (AnalyticsPostSucceeded(result.error, result.status)) {
      ReporterLog("Crash Analytics: OK");
    } else {
      ReporterLog("Failed so send analytical data.");
    }
  };
}

// Shows the summary window while the files are packed; false, with the packing
// stopped and the cancel recorded, unless the user pressed Send.
bool ReporterRun::AskUserToSend(const GenericArray<StringView>& file_list, ReportPacking& packing,
                                DynStringBase* message) {
  FixedString32 computer_name;
  GetComputerNameString(computer_name);
  const DynStringBase summary =
      BuildSummaryText(record_, file_list, user_name_.view(), computer_name.view());
  CrashDialogResult answer = hooks_.show_dialog(summary.view());
  if (!answer.sent) {
    // Waits for the files still being read, so their log lines come first.
    packing.Cancel();
    ReporterLog("User canceled Crash Report!");
    AppendCrashReportsLog(record_, DynStringBase("CANCELED by user"));
    return false;
  }
  *message = std::move(answer.message);
  return true;
}

bool ReporterRun::ReadInput() {
  return ReadInputText(input_text_) == 0;
}

void ReporterRun::ReadUserName() {
  const std::string name = platform::GetUserNameSamCompatible();
  user_name_.Assign(name.data(), static_cast<uint32_t>(name.size()));
}

void ReporterRun::ParseInput() {
  record_ = ParseInputRecord(input_text_.view());
}

// Without a profile folder the game asked for no report at all: nothing is
// logged and no file is written.
bool ReporterRun::OpenLog(ReporterLogHold& held_lines) {
  if (record_.profilePath.empty()) return false;
  if (record_.logsPath.empty()) record_.logsPath = record_.profilePath;
  ReporterLogPath = MakeReporterLogPath(record_, start_time_);
  // Written before the start line: they happened first, and keep their times.
  held_lines.Release();
  ReporterLog("Crash reporter started!");
  return true;
}

void ReporterRun::SetDumpPath() {
  record_.dumpFileName = DumpFileNameOf(record_.miniDumpPath);
  dump_path_copy_.Assign(record_.miniDumpPath);
  if (!dump_path_copy_.IsEmpty()) {
    char* text = dump_path_copy_.MakeUnique();
    for (uint32_t i = 0; i < dump_path_copy_.Length(); ++i) {
      if (text[i] == '\\') text[i] = '/';
    }
  }
  record_.miniDumpPath = dump_path_copy_.view();
}

std::optional<RunEnd> ReporterRun::FilterEvent() {
  if (!PassesReportGate(record_)) return RunEnd::kNotReportable;
  // The token, user name, command line and dump never travel in the clear: a backend that is
  // not reached over https is treated like one without a token.
  if (!CheckBackendUrl(record_)) return RunEnd::kNotReportable;
  if (ContainsIgnoredText(record_.exceptionType)) return RunEnd::kIgnoredException;
  if (record_.exceptionType == "Unknown") record_.exceptionType = StringView();
  return std::nullopt;
}

// A dedicated server has nobody in front of it to answer a window.
void ReporterRun::DecideWindow() {
  if (record_.mode == "Server") record_.noDialog = true;
}

std::optional<RunEnd> ReporterRun::FilterScriptException() {
  if (record_.errorType != ReportErrorType::VME) return std::nullopt;
  if (!record_.addons.IsEmpty()) {
    ReporterLog("Crash reporter shutdown! VME Reports with addons are disabled!");
    return RunEnd::kVmeWithAddons;
  }
  if (record_.mode == "Forgedesk") {
    ReporterLog("Crash reporter shutdown! VME Reports from Forgedesk are disabled!");
    return RunEnd::kVmeFromForgedesk;
  }
  return std::nullopt;
}

bool CancelIfDisabled(const ReportInputRecord& record) {
  if (!record.disabled) return false;
  ReporterLog("Automatically canceled Crash Report!");
  AppendCrashReportsLog(record, DynStringBase("DISABLED"));
  return true;
}

GenericArray<StringView> MakeReportFileList(const ReportInputRecord& record) {
  GenericArray<StringView> files;
  files.Reserve(record.attachedFiles.Count() + 1);
  files.Push(kDxDiagFileName);
  for (const StringView& file : record.attachedFiles) files.Push(file);
  return files;
}

void ChooseCrashContent(ReportInputRecord& record) {
  CrashContent& content = record.crashContent;
  switch (record.errorType) {
    case ReportErrorType::CRASH:
      ParseScriptCallStack(&content, record);
      // A native crash without script lines has nothing worth sending as content.
      if (content.noTextLines) {
        content.content.Assign(StringView());
        content.variables.Clear();
      }
      break;
    case ReportErrorType::VME:
      ParseScriptCallStack(&content, record);
      if (content.content.IsEmpty() || content.content == kMissingContent) {
        content.content.Assign(record.exceptionType);
      }
      break;
    case ReportErrorType::ASSERT:
      ParseScriptCallStack(&content, record);
      if (content.noTextLines) content.content.Assign(record.exceptionType);
      break;
    default:
      content.content.Assign(record.errorText);
      break;
  }
}

int WinMain() {
  ReporterRun run;
  return ExitCode(run.Run());
}

}  // namespace tsr
