#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "crashreporter/crash_reporter.h"
#include "crashreporter/report_files.h"
#include "crashreporter/report_filters.h"
#include "crashreporter/reporter_log.h"
#include "crashreporter/reporter_log_capture.h"
#include "crashreporter/summary_text.h"
#include "support/temp_dir.h"
#include "platform/arguments.h"
#include "system/http/http_client.h"

namespace tsr {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using test::ReadReporterLogMessages;
using test::ReporterLogCapture;
using test::TempDir;

using test::ReadFile;

// Replaces every "$P" of `text` by `path`.
std::string WithPath(std::string text, const std::string& path) {
  for (size_t at = text.find("$P"); at != std::string::npos; at = text.find("$P", at)) {
    text.replace(at, 2, path);
    at += path.size();
  }
  return text;
}

std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

// Runs the built reporter through the shell; returns its exit code.
int RunReporter(const std::string& arguments, const std::string& stdin_text = "") {
  TempDir scratch;
  const std::string stdin_path = scratch.Write("stdin.txt", stdin_text);
  const std::string command = Quote(TSR_CRASHREPORTER_EXE) + " " + arguments + " < " +
                              Quote(stdin_path) + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

const std::string kData = std::string(TSR_TEST_DATA_DIR) + "/crashreporter";

TEST(ReporterExitTest, InputThatCannotBeOpenedEndsWithOne) {
  TempDir dir;
  EXPECT_EQ(RunReporter(""), 1);
  EXPECT_EQ(RunReporter("--input"), 1);
  EXPECT_EQ(RunReporter("--input " + Quote(dir.path() + "/missing.txt")), 1);
  EXPECT_EQ(RunReporter("--input " + Quote(dir.path())), 1);
  EXPECT_EQ(RunReporter("--input " + Quote(kData)), 1);
}

TEST(ReporterExitTest, InputWithoutProfilePathEndsWithZeroAndWritesNothing) {
  TempDir dir;
  const std::string input =
      dir.Write("input.txt",
                "error-type:CRASH\ndumpvault-config:https://dv.example/;token\n"
                "logs-path:" +
                    dir.path() + "\nattached-files:console.log\n");
  EXPECT_EQ(RunReporter("--input " + Quote(input)), 0);
  EXPECT_THAT(dir.List(), ElementsAre("input.txt"));
  EXPECT_EQ(RunReporter("--input " + Quote(kData + "/no_profile.txt")), 0);
}

TEST(ReporterExitTest, StandardInputIsRead) {
  TempDir dir;
  // "@stdin" wins over the later path, which would not open.
  EXPECT_EQ(RunReporter("--input @stdin --input " + Quote(dir.path() + "/missing.txt"),
                        "profile-path:" + dir.path() + "\n"),
            0);
  EXPECT_EQ(RunReporter("--input @stdin", ""), 0);
}

// Drives one run in this process over an input file.
class ReporterRunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetArguments(std::vector<std::string>{});
    ReporterLogPath = DynStringBase();
  }

  RunEnd Run(const std::string& input) {
    const std::string path = dir_.Write("input.txt", WithPath(input, dir_.path()));
    platform::SetArguments({"crashreporter", "--input", path});
    return run_.Prepare();
  }

  TempDir dir_;
  ReporterRun run_;
};

// The lines every reportable event carries; "$P" stands for the test's folder.
const std::string kReportable = "profile-path:$P\ndumpvault-config:https://dv.example/;token\n";

TEST(ReporterRunEndTest, WaysOutAndTheirLastLogLines) {
  const std::string kStarted = "Crash reporter started!";
  const struct {
    std::string input;
    RunEnd end;
    std::vector<std::string> log;
  } cases[] = {
      {"profile-path:$P\nerror-type:CRASH\n", RunEnd::kNotReportable, {kStarted}},
      {"profile-path:$P\nerror-type:CRASH\ndumpvault-config:u;\n",
       RunEnd::kNotReportable,
       {kStarted}},
      {"profile-path:$P\nerror-type:CRASH\ndumpvault-config:u\n",
       RunEnd::kNotReportable,
       {kStarted}},
      {kReportable + "error-type:crash\n", RunEnd::kNotReportable, {kStarted}},
      {kReportable + "error-type:CRASH\nexception-type:Breakpoint\n",
       RunEnd::kIgnoredException,
       {kStarted}},
      {kReportable + "error-type:CRASH\nexception-type:at Breakpoint 3\n",
       RunEnd::kIgnoredException,
       {kStarted}},
      {kReportable + "error-type:CRASH\nexception-type:BREAKPOINT\n",
       RunEnd::kReadyForHttpClient,
       {kStarted}},
      {kReportable + "error-type:VME\naddons:M,1,1\n",
       RunEnd::kVmeWithAddons,
       {kStarted, "Crash reporter shutdown! VME Reports with addons are disabled!"}},
      {kReportable + "error-type:VME\naddons:M,1,1\nmode:Forgedesk\n",
       RunEnd::kVmeWithAddons,
       {kStarted, "Crash reporter shutdown! VME Reports with addons are disabled!"}},
      {kReportable + "error-type:VME\nmode:Forgedesk\n",
       RunEnd::kVmeFromForgedesk,
       {kStarted, "Crash reporter shutdown! VME Reports from Forgedesk are disabled!"}},
      {kReportable + "error-type:VME\nmode:Forgedesk\r\n", RunEnd::kReadyForHttpClient, {kStarted}},
      {kReportable + "error-type:CRASH\naddons:M,1,1\nmode:Forgedesk\n",
       RunEnd::kReadyForHttpClient,
       {kStarted}},
      {kReportable + "error-type:SCRIPT_LEAK\nmode:Server\n",
       RunEnd::kReadyForHttpClient,
       {kStarted, "Started without dialog window! Automatically send Report."}},
      {kReportable + "error-type:ASSERT\nnoDialog:1\n",
       RunEnd::kReadyForHttpClient,
       {kStarted, "Started without dialog window! Automatically send Report."}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    platform::SetArguments(
        {"crashreporter", "--input", dir.Write("input.txt", WithPath(c.input, dir.path()))});
    ReporterRun run;
    EXPECT_EQ(run.Prepare(), c.end) << c.input;
    const std::string log_path = ReporterLogPath.view().str();
    EXPECT_THAT(log_path, HasSubstr(dir.path())) << c.input;
    EXPECT_EQ(ReadReporterLogMessages(log_path), c.log) << c.input;
    ReporterLogPath = DynStringBase();
  }
  platform::SetArguments(std::vector<std::string>{});
}

TEST_F(ReporterRunTest, WithoutProfilePathNothingIsLogged) {
  EXPECT_EQ(Run("error-type:CRASH\ndumpvault-config:u;t\nlogs-path:$P\n"), RunEnd::kNoProfilePath);
  EXPECT_TRUE(ReporterLogPath.IsEmpty());
  EXPECT_THAT(dir_.List(), ElementsAre("input.txt"));
}

TEST_F(ReporterRunTest, CrashLogsIntoTheGamesConsoleLogInTheLogsFolder) {
  dir_.MakeDir("logs");
  dir_.Write("logs/console.log", "game line\n");
  ASSERT_EQ(Run(kReportable + "error-type:CRASH\nlogs-path:$P/logs\nattached-files:console.log\n"),
            RunEnd::kReadyForHttpClient);
  const std::string text = ReadFile(dir_.path() + "/logs/console.log");
  EXPECT_EQ(text.rfind("game line\n", 0), 0u) << "the game's lines stay first";
  EXPECT_THAT(text, HasSubstr(" CRASH REPORT : Crash reporter started!\n"));
}

TEST(ReporterRunEndTest, ExitCodes) {
  EXPECT_EQ(ExitCode(RunEnd::kInputUnreadable), 1);
  EXPECT_EQ(ExitCode(RunEnd::kHttpClientFailed), 1);
  for (RunEnd end : {RunEnd::kNoProfilePath, RunEnd::kNotReportable, RunEnd::kIgnoredException,
                     RunEnd::kVmeWithAddons, RunEnd::kVmeFromForgedesk, RunEnd::kDisabled,
                     RunEnd::kCanceledByUser, RunEnd::kFinished}) {
    EXPECT_EQ(ExitCode(end), 0);
  }
}

TEST_F(ReporterRunTest, IgnoredTextIsFoundInALongExceptionText) {
  // Longer than a 1024-character buffer: the whole text must still be searched.
  const std::string exception = std::string(3000, 'x') + "Breakpoint";
  EXPECT_EQ(Run(kReportable + "error-type:CRASH\nexception-type:" + exception + "\n"),
            RunEnd::kIgnoredException);
}

TEST_F(ReporterRunTest, LogsPathDefaultsToProfilePath) {
  Run("profile-path:$P\nerror-type:CRASH\n");
  EXPECT_EQ(run_.record().logsPath.str(), dir_.path());
  EXPECT_EQ(ReporterLogPath.view().str(), dir_.path() + "/CrashReporter.log");
}

TEST_F(ReporterRunTest, UnknownExceptionBecomesEmpty) {
  ASSERT_EQ(Run(kReportable + "error-type:CRASH\nexception-type:Unknown\n"),
            RunEnd::kReadyForHttpClient);
  EXPECT_TRUE(run_.record().exceptionType.empty());
}

TEST_F(ReporterRunTest, ServerModeRunsWithoutWindow) {
  ASSERT_EQ(Run(kReportable + "error-type:CRASH\nmode:Server\n"), RunEnd::kReadyForHttpClient);
  EXPECT_TRUE(run_.record().noDialog);
}

TEST(ReporterRunDumpTest, DumpFileNameAndPath) {
  const struct {
    const char* path;
    const char* fileName;
    const char* shownPath;
  } cases[] = {
      {"C:\\dumps\\a.mdmp", "a.mdmp", "C:/dumps/a.mdmp"},
      {"/var/dumps/b.mdmp", "b.mdmp", "/var/dumps/b.mdmp"},
      {"C:/x\\y/c.mdmp", "c.mdmp", "C:/x/y/c.mdmp"},
      {"C:\\x/y\\d.mdmp", "d.mdmp", "C:/x/y/d.mdmp"},
      {"a.mdmp", "dump.mdmp", "a.mdmp"},
      {"", "dump.mdmp", ""},
      {"C:\\dumps\\", "", "C:/dumps/"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string input = "profile-path:" + dir.path() +
                              "\nerror-type:CRASH\nmini-dump-path:" + std::string(c.path) + "\n";
    platform::SetArguments({"crashreporter", "--input", dir.Write("input.txt", input)});
    ReporterRun run;
    run.Prepare();
    EXPECT_EQ(run.record().dumpFileName.str(), c.fileName) << c.path;
    EXPECT_EQ(run.record().miniDumpPath.str(), c.shownPath) << c.path;
  }
  platform::SetArguments(std::vector<std::string>{});
  ReporterLogPath = DynStringBase();
}

TEST(ReportFiltersTest, IgnoredTexts) {
  ASSERT_EQ(IgnoredExceptionTexts.Count(), 1u);
  EXPECT_STREQ(IgnoredExceptionTexts[0], "Breakpoint");
  EXPECT_FALSE(ContainsIgnoredText(StringView()));
  EXPECT_FALSE(ContainsIgnoredText("Breakpoin"));
  EXPECT_TRUE(ContainsIgnoredText("BreakBreakpoint"));
}

TEST(ReporterExecutableTest, ScriptExceptionLogsIntoADatedFileOfItsOwn) {
  TempDir dir;
  const std::string input =
      dir.Write("input.txt", WithPath("error-type:VME\nseqNum:7\nprofile-path:$P\naddons:M,1,1\n"
                                      "dumpvault-config:https://dv.example/;token\n",
                                      dir.path()));
  EXPECT_EQ(RunReporter("--input " + Quote(input)), 0);
  const std::vector<std::string> files = dir.List();
  ASSERT_THAT(files, SizeIs(3));
  std::string log_name;
  for (const std::string& file : files) {
    if (file.rfind(".crashReporter/", 0) == 0) log_name = file;
  }
  EXPECT_TRUE(std::regex_match(
      log_name, std::regex(R"(\.crashReporter/\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_VME_7\.log)")))
      << log_name;
  EXPECT_THAT(ReadReporterLogMessages(dir.path() + "/" + log_name),
              ElementsAre("Crash reporter started!",
                          "Crash reporter shutdown! VME Reports with addons are disabled!"));
}

TEST(CancelIfDisabledTest, DisabledReportIsCanceledAndRecorded) {
  TempDir dir;
  ReporterLogCapture log;
  ReportInputRecord record;
  record.errorType = ReportErrorType::CRASH;
  record.profilePath = dir.path().c_str();
  record.logsPath = dir.path().c_str();
  record.attachedFiles.Push("console.log");
  EXPECT_FALSE(CancelIfDisabled(record));
  EXPECT_THAT(log.Messages(), IsEmpty());
  EXPECT_THAT(dir.List(), IsEmpty());

  record.disabled = true;
  EXPECT_TRUE(CancelIfDisabled(record));
  EXPECT_THAT(log.Messages(), ElementsAre("Automatically canceled Crash Report!"));
  EXPECT_THAT(ReadFile(dir.path() + "/CrashReports.log"), testing::EndsWith(" - DISABLED\n"));
}

TEST(PackReportFilesTest, FileListAndTwoArchives) {
  TempDir dir;
  dir.Write("dxDiag.txt", "dx");
  dir.Write("console.log", "console");
  const std::string dump = dir.Write("a.mdmp", "MDMP");
  ReportInputRecord record;
  record.profilePath = dir.path().c_str();
  record.logsPath = dir.path().c_str();
  record.attachedFiles.Push("console.log");
  record.attachedFiles.Push("missing.txt");
  record.miniDumpPath = dump.c_str();
  record.dumpFileName = "a.mdmp";

  const GenericArray<StringView> files = MakeReportFileList(record);
  std::vector<std::string> names;
  for (const StringView& name : files) names.push_back(name.str());
  EXPECT_THAT(names, ElementsAre("dxDiag.txt", "console.log", "missing.txt"));

  const ReportArchives archives = PackReportFiles(record, files);
  const std::string logs(reinterpret_cast<const char*>(archives.logs.Data()), archives.logs.Size());
  const std::string dump_zip(reinterpret_cast<const char*>(archives.dump.Data()),
                             archives.dump.Size());
  EXPECT_EQ(logs.rfind("PK\x03\x04", 0), 0u);
  EXPECT_THAT(logs, HasSubstr("dxDiag.txt"));
  EXPECT_THAT(logs, HasSubstr("console.log"));
  EXPECT_THAT(logs, Not(HasSubstr("missing.txt")));
  EXPECT_THAT(dump_zip, HasSubstr("a.mdmp"));

  // A dump that cannot be read leaves the dump archive without entries.
  const std::string missing = dir.path() + "/b.mdmp";
  record.miniDumpPath = missing.c_str();
  EXPECT_EQ(PackReportFiles(record, files).dump.Size(), 22u);
}

TEST(ChooseCrashContentTest, ByErrorType) {
  const struct {
    ReportErrorType type;
    const char* errorText;
    const char* before;  // what the content held before
    const char* content;
    uint32_t variables;
  } cases[] = {
      // A crash without text lines sends no content, not even what was there.
      {ReportErrorType::CRASH, "", "old", "", 0},
      {ReportErrorType::CRASH, "addr: 0x10\n", "old", "", 0},
      {ReportErrorType::CRASH, "Foo (a.cpp:10)\n", "", "Foo ({lineNum0})\n", 1},
      // Script exceptions fall back to the exception text when nothing else is there; the
      // variables found stay.
      {ReportErrorType::VME, "", "", "Exception text", 0},
      {ReportErrorType::VME, "", "<missing>", "Exception text", 0},
      {ReportErrorType::VME, "Class:      'Foo'\n", "", "Exception text", 1},
      {ReportErrorType::VME, "scripts/a.c:12 Function Bar\n", "",
       "scripts/a.c:{lineNum0} Function Bar\n", 1},
      // Asserts skip two header lines; with no lines after them the exception text is sent.
      {ReportErrorType::ASSERT, "h1\nh2\n", "", "Exception text", 0},
      {ReportErrorType::ASSERT, "h1\nh2\nbody\n", "", "body\n", 0},
      {ReportErrorType::SCRIPT_LEAK, "Leak (x.c:1)\n", "old", "Leak (x.c:1)\n", 1},
      {ReportErrorType::NONE, "as given", "", "as given", 0},
  };
  for (const auto& c : cases) {
    ReportInputRecord record;
    record.errorType = c.type;
    record.errorText = c.errorText;
    record.exceptionType = "Exception text";
    record.crashContent.content = c.before;
    if (std::string(c.before) == "old") {
      // A variable from before: kept unless the content is cleared.
      record.crashContent.variables.Push(ContentVariable{DynStringBase("v"), StringView("1")});
    }
    ChooseCrashContent(record);
    EXPECT_EQ(record.crashContent.content.view().str(), c.content)
        << static_cast<int>(c.type) << " " << c.errorText;
    EXPECT_EQ(record.crashContent.variables.Count(), c.variables)
        << static_cast<int>(c.type) << " " << c.errorText;
  }
}

TEST(SummaryTextTest, WholeText) {
  ReportInputRecord record;
  record.profilePath = "/home/p/Game";
  record.logsPath = "/home/p/Game/logs";
  record.engineSettingsPath = "Engine.conf";
  record.gameSettingsPath = "Game.conf";
  record.miniDumpPath = "C:/dumps/a.mdmp";
  record.mode = "Client";
  record.versionText = "1.2.3";
  record.build = 4567;
  record.commandLine = "game.exe -x";
  record.systemInfo.cpu = "CPU X";
  record.systemInfo.memory = 16384;
  record.exceptionType = "Access violation";
  record.errorText = "line 1\nline 2\n";
  record.crashContent.noTextLines = false;
  GenericArray<StringView> files;
  files.Push("dxDiag.txt");
  files.Push("C:\\x\\crash.txt");

  const std::string expected =
      "This report includes files that may contain personal information. For more information "
      "about how we process your personal data, please visit\n " +
      std::string(kPrivacyPolicyUrl) +
      ".\n\nFollowing files will be included in the report (if they exist):\n"
      "\t/home/p/Game/logs/dxDiag.txt\n"
      "\tC:/x/crash.txt\n"
      "\t/home/p/Game/.save/settings/Engine.conf\n"
      "\t/home/p/Game/.save/settings/Game.conf\n"
      "\tC:/dumps/a.mdmp\n"
      "\nIn addition, following summary information will also be included in the report.\n\n"
      "User: host\\me\n"
      "Computer: box\n"
      "Mode: Client\n"
      "Version: 1.2.3.4567\n"
      "Command line: game.exe -x\n\n"
      "OS: Linux\n"
      "CPU: CPU X\n"
      "RAM: 16384 MB\n"
      "\n\nException: Access violation\n"
      "\nline 1\nline 2\n";
  EXPECT_EQ(BuildSummaryText(record, files, "host\\me", "box").view().str(), expected);

  // The GPU lines come with any render fact; the error text only when the script pass
  // found text lines.
  record.systemInfo.renderInfo.vram = 8192;
  record.crashContent.noTextLines = true;
  const std::string text = BuildSummaryText(record, files, "u", "c").view().str();
  EXPECT_THAT(text, HasSubstr("RAM: 16384 MB\nGPU: \nVRAM: 8192MB \nGPU Driver:  [  ]\n\n\n"));
  EXPECT_THAT(text, testing::EndsWith("Exception: Access violation\n"));
}

TEST(SummaryTextTest, ShownFilePaths) {
  const struct {
    const char* logsPath;
    const char* name;
    const char* shown;
  } cases[] = {
      {"/g/logs", "console.log", "/g/logs/console.log"},
      {"/g/logs/", "console.log", "/g/logs/console.log"},
      {"C:\\g\\logs", "sub\\a.txt", "C:/g/logs/sub/a.txt"},
      {"/g/logs", "/abs/a.txt", "/abs/a.txt"},
      {"/g/logs", "\\\\share\\a.txt", "//share/a.txt"},
      {"/g/logs", "D:\\x\\a.txt", "D:/x/a.txt"},
      {"/g/logs", "./a.txt", "./a.txt"},
      {"/g/logs", ".hidden", "/g/logs/.hidden"},
      {"/g/logs", "$profile:a.txt", "/g/logs/$profile:a.txt"},
      {"/g/logs", "ab:/x", "/g/logs/ab:/x"},
      {"/g/logs", "", "/g/logs/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownReportFilePath(c.logsPath, c.name).view().str(), c.shown)
        << c.logsPath << " " << c.name;
  }
}

// The summary names the settings files that are really packed.
TEST(SummaryTextTest, SettingsPathsAreTheFilesRead) {
  TempDir dir;
  dir.MakeDir(".save");
  dir.MakeDir(".save/settings");
  dir.MakeDir(".save/settings/sub");
  dir.Write(".save/settings/sub/Engine.conf", "engine");
  dir.Write(".save/settings/sub/Game.conf", "game");
  const std::string profile = dir.path() + "/";
  ReportInputRecord record;
  record.profilePath = profile.c_str();
  record.logsPath = record.profilePath;
  record.engineSettingsPath = "sub\\Engine.conf";
  record.gameSettingsPath = "Game.conf";

  EXPECT_EQ(ShownEngineSettingsPath(record).view().str(),
            dir.path() + "/.save/settings/sub/Engine.conf");
  EXPECT_EQ(ShownGameSettingsPath(record).view().str(),
            dir.path() + "/.save/settings/sub/Game.conf");
  const FileGroup group = CollectReportFiles(record, GenericArray<StringView>());
  EXPECT_EQ(group.blobs.Count(), 2u) << "both shown files are read";

  record.engineSettingsPath = StringView();
  EXPECT_EQ(ShownEngineSettingsPath(record).view().str(), "");
  EXPECT_EQ(ShownGameSettingsPath(record).view().str(), dir.path() + "/.save/settings/Game.conf");
}

TEST(HttpClientFailureTest, WithoutWindowTheErrorGoesToStandardError) {
  ReporterLogCapture log;
  testing::internal::CaptureStderr();
  ReportHttpClientFailure(/*noWindow=*/true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tessaryn Crash Reporter Error: Failed to initialize Http Client!\n");
  EXPECT_THAT(log.Messages(), ElementsAre("Failed to initialize Http Client!"));
}

TEST(AnalyticsOutcomeTest, OnlyAnAnswerOf200WithoutErrorIsSuccess) {
  EXPECT_TRUE(AnalyticsPostSucceeded(kHttpOk, 200));
  EXPECT_FALSE(AnalyticsPostSucceeded(kHttpOk, 500));
  EXPECT_FALSE(AnalyticsPostSucceeded(kHttpOk, 0));
  EXPECT_FALSE(AnalyticsPostSucceeded(kHttpCreate, 0));
  EXPECT_FALSE(AnalyticsPostSucceeded(kHttpBadResponse, 200));
  EXPECT_FALSE(AnalyticsPostSucceeded(kHttpTimeout, 0));
}

}  // namespace
}  // namespace tsr
