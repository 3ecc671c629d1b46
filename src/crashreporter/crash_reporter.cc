#include "crashreporter/crash_reporter.h"

#include <string>
#include <utility>

#include "crashreporter/input_text.h"
#include "crashreporter/report_files.h"
#include "crashreporter/report_filters.h"
#include "crashreporter/report_history.h"
#include "crashreporter/reporter_log.h"
#include "crashreporter/script_call_stack.h"
#include "crashreporter/zip_archive.h"
#include "platform/user_name.h"
#include "system/date_time.h"

namespace tsr {
namespace {

constexpr StringView kDefaultDumpFileName = "dump.mdmp";
constexpr StringView kDxDiagFileName = "dxDiag.txt";
constexpr StringView kMissingContent = "<missing>";

uint32_t FindLastChar(StringView text, char c) {
  for (uint32_t i = text.length; i > 0; --i) {
    if (text.text[i - 1] == c) return i - 1;
  }
  return StringView::kNotFound;
}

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

}  // namespace

int ExitCode(RunEnd end) {
  return end == RunEnd::kInputUnreadable ? 1 : 0;
}

RunEnd ReporterRun::Run() {
  GetSystemFileTime(&startTime_);
  if (!ReadInput()) return RunEnd::kInputUnreadable;
  ReadUserName();
  ParseInput();
  if (!OpenLog()) return RunEnd::kNoProfilePath;
  SetDumpPath();
  if (std::optional<RunEnd> end = FilterEvent()) return *end;
  DecideWindow();
  if (std::optional<RunEnd> end = FilterScriptException()) return *end;
  if (record_.noDialog) ReporterLog("Started without dialog window! Automatically send Report.");
  // The HTTP client starts here; the analytics post, CancelIfDisabled,
  // PackReportFiles, ChooseCrashContent, the summary window and the upload
  // follow it.
  return RunEnd::kReadyForHttpClient;
}

bool ReporterRun::ReadInput() {
  return ReadInputText(inputText_) == 0;
}

void ReporterRun::ReadUserName() {
  const std::string name = platform::GetUserNameSamCompatible();
  userName_.Assign(name.data(), static_cast<uint32_t>(name.size()));
}

void ReporterRun::ParseInput() {
  record_ = ParseInputRecord(inputText_.view());
}

// Without a profile folder the game asked for no report at all: nothing is
// logged and no file is written.
bool ReporterRun::OpenLog() {
  if (record_.profilePath.empty()) return false;
  if (record_.logsPath.empty()) record_.logsPath = record_.profilePath;
  ReporterLogPath = MakeReporterLogPath(record_, startTime_);
  ReporterLog("Crash reporter started!");
  return true;
}

void ReporterRun::SetDumpPath() {
  record_.dumpFileName = DumpFileNameOf(record_.miniDumpPath);
  dumpPathCopy_.Assign(record_.miniDumpPath);
  if (!dumpPathCopy_.IsEmpty()) {
    char* text = dumpPathCopy_.MakeUnique();
    for (uint32_t i = 0; i < dumpPathCopy_.Length(); ++i) {
      if (text[i] == '\\') text[i] = '/';
    }
  }
  record_.miniDumpPath = dumpPathCopy_.view();
}

std::optional<RunEnd> ReporterRun::FilterEvent() {
  if (!PassesReportGate(record_)) return RunEnd::kNotReportable;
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

ReportArchives PackReportFiles(const ReportInputRecord& record,
                               const GenericArray<StringView>& fileList) {
  FileGroup logs = CollectReportFiles(record, fileList);
  FileGroup dump = CollectDumpFile(record);
  ReportArchives archives;
  archives.logs = BuildZipArchive(std::move(logs));
  archives.dump = BuildZipArchive(std::move(dump));
  return archives;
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
