/*
 * Tests the crash reporter from its input file to its exit code. Some cases run the built program
 * through the shell; others drive ReporterRun in this process and check the RunEnd, the record and
 * the log it leaves. In a run, Prepare parses "key:value" lines and decides whether to go on, then
 * PackAndSend or Report packs, shows the window and sends, with steps replaced through
 * ReporterRunHooks. Arguments and ReporterLogPath are global to the process, so tests that drive a
 * run reset both, or a later test would start with an earlier one's values. The remaining cases
 * call the filters, the packing, the content choice and the summary text directly with hand-filled
 * records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "crashreporter/crash_reporter.h"
#include "crashreporter/files/report_files.h"
#include "crashreporter/files/report_packing.h"
#include "crashreporter/files/zip_archive.h"
#include "crashreporter/input/report_filters.h"
#include "crashreporter/log/reporter_log.h"
#include "crashreporter/reporter_log_capture.h"
#include "crashreporter/reporter_program.h"
#include "crashreporter/window/summary_text.h"
#include "platform/process/arguments.h"
#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "system/http/http_client.h"

namespace tsr {
namespace {

using test::ReadReporterLogMessages;
using test::ReporterLogCapture;
using test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using test::ReadFile;

// Replaces every "$P" of `text` by `path`.
std::string WithPath(std::string text, const std::string& path) {
  for (size_t at = text.find("$P"); at != std::string::npos; at = text.find("$P", at)) {
    text.replace(at, 2, path);
    // Steps past the inserted path, so a path that itself holds "$P" is not expanded again without
    // end. With the path "/t", "$P/a;$P/b" first becomes "/t/a;$P/b", the search goes on from 2
    // and finds the next "$P" at 5.
    at += path.size();
  }
  return text;
}

// Single quotes keep the shell from splitting at spaces or expanding "$". The text must not hold a
// single quote itself, as that would end the quoting early.
std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

// Runs the built reporter through the shell; returns its exit code.
int RunFlowReporter(const std::string& arguments, const std::string& stdin_text = "") {
  // A folder apart from the test's own, so stdin.txt does not show up when a test lists its
  // folder. It has to live until the command has ended, because the shell opens the file from it.
  TempDir scratch;
  const std::string stdin_path = scratch.Write("stdin.txt", stdin_text);
  // Standard input comes from a file even when no text is given, so a reporter that reads it meets
  // the end of the file instead of waiting on a terminal. Both output streams are dropped.
  const std::string command = Quote(test::ReporterProgram()) + " " + arguments + " < " +
                              Quote(stdin_path) + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code: on Linux, exit code 1 arrives as 256 and
  // has to be unpacked. If the shell did not exit normally, -1 is returned, which matches neither
  // 0 nor 1.
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

const std::string kData = test::TestDataDir() + "/crashreporter";

TEST(ReporterExitTest, InputThatCannotBeOpenedEndsWithOne) {
  TempDir dir;
  EXPECT_EQ(RunFlowReporter(""), 1);
  EXPECT_EQ(RunFlowReporter("--input"), 1);
  EXPECT_EQ(RunFlowReporter("--input " + Quote(dir.path() + "/missing.txt")), 1);
  // A folder differs from a missing file: on Linux it can be opened for reading and it is the read
  // that fails. Both an empty folder and one with files in it must end with 1.
  EXPECT_EQ(RunFlowReporter("--input " + Quote(dir.path())), 1);
  EXPECT_EQ(RunFlowReporter("--input " + Quote(kData)), 1);
}

TEST(ReporterExitTest, InputWithoutProfilePathEndsWithZeroAndWritesNothing) {
  TempDir dir;
  // Everything else a crash needs is here, with a logs folder and an attached console.log, so the
  // missing profile path alone is what stops the run before it writes.
  const std::string input =
      dir.Write("input.txt",
                "error-type:CRASH\ndumpvault-config:https://dv.example/;token\n"
                "logs-path:" +
                    dir.path() + "\nattached-files:console.log\n");
  EXPECT_EQ(RunFlowReporter("--input " + Quote(input)), 0);
  // The input file is still the sole entry, so neither a log nor a history file was made in the
  // folder that logs-path names.
  EXPECT_THAT(dir.List(), ElementsAre("input.txt"));
  EXPECT_EQ(RunFlowReporter("--input " + Quote(kData + "/no_profile.txt")), 0);
}

TEST(ReporterExitTest, StandardInputIsRead) {
  TempDir dir;
  // "@stdin" wins over the later path, which would not open.
  EXPECT_EQ(RunFlowReporter("--input @stdin --input " + Quote(dir.path() + "/missing.txt"),
                            "profile-path:" + dir.path() + "\n"),
            0);
  // Empty standard input counts as readable input without a profile path, so it ends with 0,
  // unlike an input file that cannot be opened.
  EXPECT_EQ(RunFlowReporter("--input @stdin", ""), 0);
}

// Drives one run in this process over an input file.
class ReporterRunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::SetArguments(std::vector<std::string>{});
    ReporterLogPath = DynStringBase();
  }

  // Writes the input into the test's folder, which is why folder listings include "input.txt", and
  // hands it over as the real program would get it, after the program name. It stops after
  // Prepare, so nothing is packed or sent; the record can then be read from run_.
  RunEnd Run(const std::string& input) {
    const std::string path = dir_.Write("input.txt", WithPath(input, dir_.path()));
    platform::SetArguments({"crashreporter", "--input", path});
    return run_.Prepare();
  }

  // Declared before run_, so the folder is destroyed after the run that works in it.
  TempDir dir_;
  ReporterRun run_;
};

// The lines every reportable event carries; "$P" stands for the test's folder.
const std::string kReportable = "profile-path:$P\ndumpvault-config:https://dv.example/;token\n";

// Each row gives an input, the end Prepare must pick and the complete list of log messages, so a
// surplus or missing line fails as well as a wrong one.
TEST(ReporterRunEndTest, WaysOutAndTheirLastLogLines) {
  const std::string kStarted = "Crash reporter started!";
  // The first three rows lack a full dumpvault-config: no line, nothing after the semicolon, no
  // semicolon. Matching is exact, so "crash", "BREAKPOINT" and "Forgedesk" followed by a carriage
  // return do not count as the known words. When a VME report has both addons and Forgedesk mode,
  // the addons end wins; for a CRASH neither of them matters.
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
    // Each row gets a new folder and a new run, so no log line or record field carries over from
    // the row before.
    TempDir dir;
    platform::SetArguments(
        {"crashreporter", "--input", dir.Write("input.txt", WithPath(c.input, dir.path()))});
    ReporterRun run;
    EXPECT_EQ(run.Prepare(), c.end) << c.input;
    // Prepare chooses the log file, so the path can be read only after it. The check that it lies
    // in this row's folder catches a path left over from somewhere else.
    const std::string log_path = ReporterLogPath.view().str();
    EXPECT_THAT(log_path, HasSubstr(dir.path())) << c.input;
    EXPECT_EQ(ReadReporterLogMessages(log_path), c.log) << c.input;
    // Cleared inside the loop as well, so the next row's Prepare starts without a log path.
    ReporterLogPath = DynStringBase();
  }
  platform::SetArguments(std::vector<std::string>{});
}

TEST_F(ReporterRunTest, WithoutProfilePathNothingIsLogged) {
  // A logs path by itself does not give the run a log; the profile path is what decides, even
  // though the rest of the input is reportable.
  EXPECT_EQ(Run("error-type:CRASH\ndumpvault-config:u;t\nlogs-path:$P\n"), RunEnd::kNoProfilePath);
  EXPECT_TRUE(ReporterLogPath.IsEmpty());
  EXPECT_THAT(dir_.List(), ElementsAre("input.txt"));
}

TEST_F(ReporterRunTest, CrashLogsIntoTheGamesConsoleLogInTheLogsFolder) {
  dir_.MakeDir("logs");
  dir_.Write("logs/console.log", "game line\n");
  // Attaching console.log is what sends the reporter's lines into that file; without it they go to
  // CrashReporter.log, as other tests here show.
  ASSERT_EQ(Run(kReportable + "error-type:CRASH\nlogs-path:$P/logs\nattached-files:console.log\n"),
            RunEnd::kReadyForHttpClient);
  const std::string text = ReadFile(dir_.path() + "/logs/console.log");
  // A backward search that starts at position 0 can match only there, so this is a "starts with"
  // check. It fails if the reporter truncates the file or writes ahead of the game's line.
  EXPECT_EQ(text.rfind("game line\n", 0), 0u) << "the game's lines stay first";
  EXPECT_THAT(text, HasSubstr(" CRASH REPORT : Crash reporter started!\n"));
}

// The two failures give 1. Ends reached by decision, such as a user's cancel or a disabled report,
// give 0 just like a finished run, so the exit code does not tell those apart.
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
  // The ignored word starts at offset 3000 of 3010 characters, so a search over a shortened copy
  // would let this crash through as reportable.
  EXPECT_EQ(Run(kReportable + "error-type:CRASH\nexception-type:" + exception + "\n"),
            RunEnd::kIgnoredException);
}

// The GPU crash file search runs inside the input parse, before the log's file
// is known; its lines still reach the log, first, as they happened first.
TEST_F(ReporterRunTest, GpuCrashFileSearchLinesReachTheLog) {
  dir_.MakeDir("amd_out");
  dir_.MakeDir("logs");
  dir_.MakeDir("logs/amd");
  dir_.Write("amd_out/gpu.rgd", "RGD");
  // The file with the same stem as the .rgd is picked up along with it: the log names just
  // gpu.rgd, yet both files end up attached.
  dir_.Write("amd_out/gpu.txt", "companion");
  ASSERT_EQ(
      Run(kReportable + "error-type:CRASH\nlogs-path:$P/logs\namd-paths:$P/amd_out;$P/logs/amd\n"),
      RunEnd::kReadyForHttpClient);
  // No console.log is attached, so the run logs into CrashReporter.log in the logs folder.
  const std::vector<std::string> log =
      ReadReporterLogMessages(dir_.path() + "/logs/CrashReporter.log");
  ASSERT_THAT(log, SizeIs(3));
  EXPECT_EQ(log[0], "Looking for AMD file...");
  // The test does not fix the time, so the pattern takes any whole number, negative ones included,
  // and pins the rest of the line.
  EXPECT_TRUE(std::regex_match(log[1], std::regex(R"(RGD file gpu\.rgd found \(time -?\d+\))")))
      << log[1];
  EXPECT_EQ(log[2], "Crash reporter started!");
  std::vector<std::string> attached;
  for (const StringView& name : run_.record().attachedFiles) attached.push_back(name.str());
  // The names are relative to the logs folder: the second part of amd-paths is "$P/logs/amd" and
  // logs-path is "$P/logs", which leaves "amd/" before each name.
  EXPECT_THAT(attached, ElementsAre("amd/gpu.rgd", "amd/gpu.txt"));
}

// Without a profile folder there is no log: the held lines go nowhere.
TEST_F(ReporterRunTest, GpuCrashFileSearchLinesWithoutLogAreDropped) {
  dir_.MakeDir("amd_out");
  dir_.MakeDir("amd");
  dir_.Write("amd_out/gpu.rgd", "RGD");
  dir_.Write("amd_out/gpu.txt", "companion");
  EXPECT_EQ(Run("error-type:CRASH\nlogs-path:$P\namd-paths:$P/amd_out;$P/amd\n"),
            RunEnd::kNoProfilePath);
  EXPECT_TRUE(ReporterLogPath.IsEmpty());
  // Gives the log a file by hand after the run. If the search's lines were still held, they would
  // come out ahead of "later" and the exact match below would fail.
  ReporterLogPath = (dir_.path() + "/later.log").c_str();
  ReporterLog("later");
  EXPECT_THAT(ReadReporterLogMessages(dir_.path() + "/later.log"), ElementsAre("later"));
}

TEST_F(ReporterRunTest, LogsPathDefaultsToProfilePath) {
  // The end is not checked here: without a dumpvault-config this input is not reportable, but the
  // paths are already settled when the run finds that out.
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
  // The input has no noDialog line, so the flag checked below comes from the Server mode alone.
  ASSERT_EQ(Run(kReportable + "error-type:CRASH\nmode:Server\n"), RunEnd::kReadyForHttpClient);
  EXPECT_TRUE(run_.record().noDialog);
}

TEST(ReporterRunDumpTest, DumpFileNameAndPath) {
  // The file name is what follows the last separator of either kind, and the shown path has its
  // backslashes turned into slashes: "C:\\x/y\\d.mdmp" gives "d.mdmp" and "C:/x/y/d.mdmp". A path
  // without a separator, even an empty one, gets the name "dump.mdmp", while a path that ends in a
  // separator gets an empty name.
  const struct {
    const char* path;
    const char* file_name;
    const char* shown_path;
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
    // The input has no dumpvault-config, so this run is not reportable, and its end is ignored;
    // the two dump fields are filled in all the same.
    run.Prepare();
    EXPECT_EQ(run.record().dumpFileName.str(), c.file_name) << c.path;
    EXPECT_EQ(run.record().miniDumpPath.str(), c.shown_path) << c.path;
  }
  platform::SetArguments(std::vector<std::string>{});
  ReporterLogPath = DynStringBase();
}

TEST(ReportFiltersTest, IgnoredTexts) {
  // Pins the whole list, so adding an ignored text means extending this test too.
  ASSERT_EQ(IgnoredExceptionTexts.Count(), 1u);
  EXPECT_STREQ(IgnoredExceptionTexts[0], "Breakpoint");
  EXPECT_FALSE(ContainsIgnoredText(StringView()));
  EXPECT_FALSE(ContainsIgnoredText("Breakpoin"));
  // The search has to recover from a partial match: "Break" fits at offset 0 but fails at the next
  // letter, and the full word starts at offset 5.
  EXPECT_TRUE(ContainsIgnoredText("BreakBreakpoint"));
}

TEST(ReporterExecutableTest, ScriptExceptionLogsIntoADatedFileOfItsOwn) {
  TempDir dir;
  const std::string input =
      dir.Write("input.txt", WithPath("error-type:VME\nseqNum:7\nprofile-path:$P\naddons:M,1,1\n"
                                      "dumpvault-config:https://dv.example/;token\n",
                                      dir.path()));
  // A VME report with addons is turned down, which still counts as a normal end, and the run has
  // opened its log by then.
  EXPECT_EQ(RunFlowReporter("--input " + Quote(input)), 0);
  const std::vector<std::string> files = dir.List();
  ASSERT_THAT(files, SizeIs(3));
  std::string log_name;
  for (const std::string& file : files) {
    // The slash is part of the prefix, so an entry for the bare folder name would not be taken for
    // the log. If nothing matches, the name stays empty and the pattern below fails.
    if (file.rfind(".crashReporter/", 0) == 0) log_name = file;
  }
  // The ending "_VME_7.log" comes from the input's error type and its seqNum of 7. Date and time
  // depend on the moment of the run, so just their digits are matched.
  EXPECT_TRUE(std::regex_match(
      log_name, std::regex(R"(\.crashReporter/\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d_VME_7\.log)")))
      << log_name;
  EXPECT_THAT(ReadReporterLogMessages(dir.path() + "/" + log_name),
              ElementsAre("Crash reporter started!",
                          "Crash reporter shutdown! VME Reports with addons are disabled!"));
}

TEST(CancelIfDisabledTest, DisabledReportIsCanceledAndRecorded) {
  TempDir dir;
  // Set up before the first call, so that the messages CancelIfDisabled logs can be read back
  // below.
  ReporterLogCapture log;
  ReportInputRecord record;
  record.errorType = ReportErrorType::CRASH;
  record.profilePath = dir.path().c_str();
  record.logsPath = dir.path().c_str();
  record.attachedFiles.Push("console.log");
  // A record that is not disabled must pass without a trace, with no message and no file. The same
  // record is then used again with just the flag changed.
  EXPECT_FALSE(CancelIfDisabled(record));
  EXPECT_THAT(log.Messages(), IsEmpty());
  EXPECT_THAT(dir.List(), IsEmpty());

  record.disabled = true;
  EXPECT_TRUE(CancelIfDisabled(record));
  EXPECT_THAT(log.Messages(), ElementsAre("Automatically canceled Crash Report!"));
  // The history goes into CrashReports.log, a file apart from the reporter's own log. Only the
  // ending is compared, which leaves the start of the entry open.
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

  // The list is made of names and does not look at the disk: missing.txt stays in it and is left
  // out later, when the files are packed. dxDiag.txt comes first although nobody attached it.
  const GenericArray<StringView> files = MakeReportFileList(record);
  std::vector<std::string> names;
  for (const StringView& name : files) names.push_back(name.str());
  EXPECT_THAT(names, ElementsAre("dxDiag.txt", "console.log", "missing.txt"));

  const ReportArchives archives = PackReportFiles(record, files);
  const std::string logs(reinterpret_cast<const char*>(archives.logs.Data()), archives.logs.Size());
  const std::string dump_zip(reinterpret_cast<const char*>(archives.dump.Data()),
                             archives.dump.Size());
  // A ZIP archive with at least one entry starts with this signature. File names are stored
  // uncompressed in it, so the plain text searches below can find them.
  EXPECT_EQ(logs.rfind("PK\x03\x04", 0), 0u);
  EXPECT_THAT(logs, HasSubstr("dxDiag.txt"));
  EXPECT_THAT(logs, HasSubstr("console.log"));
  EXPECT_THAT(logs, Not(HasSubstr("missing.txt")));
  EXPECT_THAT(dump_zip, HasSubstr("a.mdmp"));

  // A dump that cannot be read leaves the dump archive without entries.
  const std::string missing = dir.path() + "/b.mdmp";
  record.miniDumpPath = missing.c_str();
  // A ZIP without entries is just its end record, which takes 22 bytes, so the result is a valid
  // empty archive and not an empty buffer.
  EXPECT_EQ(PackReportFiles(record, files).dump.Size(), 22u);
}

// One-shot signal between a test and the packing's threads.
class Signal {
 public:
  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changed under the mutex, so a waiter cannot test the flag and go to sleep between the change
    // and the wake-up. Nothing clears it again, so each event needs a Signal of its own.
    set_ = true;
    changed_.notify_all();
  }
  bool IsSet() {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
  }
  // Bounded, so that a run that waits in the wrong place fails instead of hanging.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The flag is tested before sleeping, so a Set that came earlier makes this return at once.
    // After 20 seconds without one it returns false, which callers can use as their failure.
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

std::string BytesText(ReportBytes bytes) {
  // Built from pointer and size, because archives hold zero bytes that would cut off a C string.
  return std::string(static_cast<const char*>(bytes.data), bytes.size);
}

std::string BufferText(const MemoryBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// Bytes that deflate slowly and barely shrink.
std::string NoiseBytes(size_t size) {
  std::string bytes(size, '\0');
  // A fixed start value gives the same bytes on each run, so archives made from them can be
  // compared byte for byte.
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte, because the low bits of such a generator repeat quickly; the lowest one
    // just alternates. The first step wraps around to 87628868, whose top byte is 5.
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// A game client's crash with a window: the console log, a settings file, a
// dump, and an attached file too large to send (sparse, nothing is read).
class PackBehindWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("logs");
    dir_.MakeDir(".save");
    dir_.MakeDir(".save/settings");
    dir_.Write("logs/console.log", "game line\n");
    dir_.Write("logs/game.log", "game line\n");
    dir_.Write(".save/settings/Engine.conf", "Volume 0.5\n");
    huge_path_ = dir_.path() + "/logs/huge.bin";
    // Creates the file empty first, since truncate changes the length of an existing file and does
    // not make a new one.
    std::ofstream(huge_path_).close();
    ASSERT_EQ(truncate(huge_path_.c_str(), kHugeSize), 0);
  }

  void TearDown() override {
    platform::SetArguments(std::vector<std::string>{});
    ReporterLogPath = DynStringBase();
  }

  // Prepares a run over the input with `hooks`; the dump holds `dump`. With
  // "console.log" attached the run logs into it and keeps the report history;
  // otherwise it logs into a file of its own, and the attached files do not
  // change while the run goes on.
  std::unique_ptr<ReporterRun> Prepare(const ReporterRunHooks& hooks, const std::string& dump,
                                       const std::string& attached, const std::string& extra = "") {
    dir_.Write("crash.mdmp", dump);
    // Follows the choice the run itself makes, so LogAfterStart reads the right file even after
    // ReporterLogPath has been cleared.
    log_path_ =
        dir_.path() + "/logs/" +
        (attached.find("console.log") != std::string::npos ? "console.log" : "CrashReporter.log");
    const std::string input =
        WithPath(kReportable +
                     "error-type:CRASH\nmode:Client\nlogs-path:$P/logs\nmini-dump-path:$P/"
                     "crash.mdmp\nengine-settings-path:Engine.conf\n"
                     "attached-files:" +
                     attached + "\n" + extra,
                 dir_.path());
    platform::SetArguments({"crashreporter", "--input", dir_.Write("input.txt", input)});
    // The hooks are handed over at construction, so a test has to set all of them before it calls
    // Prepare.
    auto run = std::make_unique<ReporterRun>(hooks);
    // An EXPECT, because the ASSERT macros can be used only in functions that return void.
    EXPECT_EQ(run->Prepare(), RunEnd::kReadyForHttpClient);
    return run;
  }

  // What the run logged after its start line.
  std::vector<std::string> LogAfterStart() const {
    static const std::string kMarker = " CRASH REPORT : ";
    std::vector<std::string> log;
    std::istringstream text(ReadFile(log_path_));
    for (std::string line; std::getline(text, line);) {
      // Lines without the marker, such as the game's own in console.log, are skipped. The text
      // before the marker is cut off, so tests compare the messages alone.
      const size_t at = line.find(kMarker);
      if (at != std::string::npos) log.push_back(line.substr(at + kMarker.size()));
    }
    EXPECT_THAT(log, Not(IsEmpty()));
    // The check above does not stop the function, so this guard keeps front and erase away from an
    // empty list.
    if (!log.empty()) {
      EXPECT_EQ(log.front(), "Crash reporter started!");
      log.erase(log.begin());
    }
    return log;
  }

  std::string TooLargeLine() const {
    return "File " + huge_path_ + " is too large to send (" + std::to_string(kHugeSize) + " bytes)";
  }

  // The archives the synchronous packing makes of the same files.
  ReportArchives PackedHere(const ReporterRun& run) {
    ReporterLogPath = DynStringBase();  // its log lines are not the run's
    // Reads the files from disk again, so the result equals the run's archives only if the files
    // have not changed since. That is why the logs archive is compared in tests that attach
    // game.log, and not where the run writes into the attached console.log.
    return PackReportFiles(run.record(), MakeReportFileList(run.record()));
  }

  // 5368709120 bytes, more than 32 bits can hold, so a size cut short on the way would change the
  // logged number. The value is made an off_t before the shift, as the shift would overflow an
  // int.
  static constexpr off_t kHugeSize = off_t{5} << 30;
  TempDir dir_;
  std::string huge_path_;
  std::string log_path_;
};

struct SentReport {
  // Tells a report sent with an empty message from no report at all.
  bool sent = false;
  std::string dump;
  std::string logs;
  std::string message;
};

void RecordSend(ReporterRunHooks& hooks, SentReport& sent) {
  // Takes the place of the real sending and copies the bytes, since ReportBytes is just a pointer
  // and a size. The lambda keeps a reference to `sent`, so that object must outlive the run's
  // sending.
  hooks.send_report = [&sent](StringView, const ReportInputRecord&, ReportBytes dump,
                              ReportBytes logs, StringView message) {
    sent.sent = true;
    sent.dump = BytesText(dump);
    sent.logs = BytesText(logs);
    sent.message = message.str();
  };
}

// The window is up while packing is held back; Send waits for the packing and
// sends whole archives, the same as packing before the window made.
TEST_F(PackBehindWindowTest, WindowOpensWhilePackingIsHeldAndSendWaitsForTheArchives) {
  Signal packing_entered;
  Signal gate;
  ReporterRunHooks hooks = ReporterRunHooks::Default();
  // The default step is kept in a copy and captured by value, because the hook about to replace it
  // still has to call it.
  const auto build_zip = hooks.packing.build_zip;
  Signal packed;
  hooks.packing.build_zip = [&, build_zip](FileGroup group, const std::atomic<bool>* cancel) {
    packing_entered.Set();
    // Packing builds two archives and both pass here. The gate stays open once set, so one Set
    // lets both through.
    gate.Wait();
    MemoryBuffer archive = build_zip(std::move(group), cancel);
    packed.Set();
    return archive;
  };
  bool shown_while_held = false;
  std::string summary_text;
  std::thread opener;
  hooks.show_dialog = [&](StringView summary) {
    summary_text = summary.str();
    // Proves both halves at once: the packing had begun when the window came up, and no archive
    // was finished yet. A run that packed before showing the window would have set `packed` by
    // now.
    shown_while_held = packing_entered.Wait() && !packed.IsSet();
    // The gate opens only after Send: the run has to wait for the packing.
    opener = std::thread([&] {
      // Leaves time for the window to return and for the run to reach its wait, so that the
      // archives are still missing when Send is handled.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gate.Set();
    });
    CrashDialogResult answer;
    answer.sent = true;
    answer.message = "I opened the map";
    return answer;
  };
  SentReport sent;
  RecordSend(hooks, sent);
  std::unique_ptr<ReporterRun> run =
      Prepare(hooks, "MDMP" + NoiseBytes(3 << 20), "game.log;huge.bin");

  EXPECT_EQ(run->PackAndSend(), RunEnd::kFinished);
  // Joined before the checks, since the thread uses this test's locals by reference and a joinable
  // std::thread must not be destroyed.
  opener.join();
  EXPECT_TRUE(shown_while_held);
  EXPECT_THAT(summary_text, HasSubstr(dir_.path() + "/logs/game.log\n"));
  ASSERT_TRUE(sent.sent);
  EXPECT_EQ(sent.message, "I opened the map");
  EXPECT_THAT(LogAfterStart(),
              ElementsAre(TooLargeLine(), "Preparing Report", "Crash Reporter Finished!"));

  const ReportArchives expected = PackedHere(*run);
  // The dump is 4 bytes plus 3 MiB of noise that hardly shrinks, so an archive below 3145728 bytes
  // could not hold all of it.
  EXPECT_GT(expected.dump.Size(), 3u << 20);
  // Compared inside EXPECT_TRUE, so that a failure prints the short message and not megabytes of
  // binary data.
  EXPECT_TRUE(sent.dump == BufferText(expected.dump)) << "the dump archive is not whole";
  EXPECT_THAT(sent.logs, HasSubstr("game.log"));
  EXPECT_TRUE(sent.logs == BufferText(expected.logs)) << "the logs archive is not whole";
}

// Close while the dump is being deflated: the deflate stops at its next piece,
// nothing is sent, and the cancel is logged after the files' own lines.
TEST_F(PackBehindWindowTest, CloseStopsDeflatingAndDropsTheArchives) {
  Signal dump_deflating;
  // Starts at 1, so the 0 expected below can only have been stored by the hook. A canceled archive
  // has no bytes at all, while one built without entries would have 22.
  std::atomic<uint64_t> dump_archive_size{1};
  ReporterRunHooks hooks = ReporterRunHooks::Default();
  const auto build_zip = hooks.packing.build_zip;
  hooks.packing.build_zip = [&, build_zip](FileGroup group, const std::atomic<bool>* cancel) {
    // The same hook builds the logs archive too, so the dump is known by its single file and name.
    // This has to be worked out before the group is moved away below.
    const bool is_dump = group.blobs.Count() == 1 && group.blobs[0].name == "crash.mdmp";
    if (is_dump) dump_deflating.Set();
    MemoryBuffer archive = build_zip(std::move(group), cancel);
    if (is_dump) dump_archive_size = archive.Size();
    return archive;
  };
  hooks.show_dialog = [&](StringView) {
    // Holds the close back until the dump's archive is being built, so the cancel meets work in
    // progress and not a packing that has yet to start.
    dump_deflating.Wait();
    // A default answer has `sent` unset, which the run treats as the user closing the window.
    return CrashDialogResult();
  };
  SentReport sent;
  RecordSend(hooks, sent);
  // Far more than one piece of deflate work, so the cancel comes in the middle.
  std::unique_ptr<ReporterRun> run = Prepare(hooks, NoiseBytes(32 << 20), "console.log;huge.bin");

  EXPECT_EQ(run->PackAndSend(), RunEnd::kCanceledByUser);
  EXPECT_EQ(dump_archive_size.load(), 0u) << "the dump was deflated to the end";
  EXPECT_FALSE(sent.sent);
  EXPECT_THAT(LogAfterStart(), ElementsAre(TooLargeLine(), "User canceled Crash Report!"));
  EXPECT_THAT(ReadFile(dir_.path() + "/logs/CrashReports.log"),
              testing::EndsWith(" - CANCELED by user\n"));
}

// Close before the files are read: the cancel waits for the reading, whose log
// lines come first as they did when the files were read before the window.
TEST_F(PackBehindWindowTest, CloseBeforeTheFilesAreReadKeepsTheLogOrder) {
  Signal window_closed;
  ReporterRunHooks hooks = ReporterRunHooks::Default();
  const auto collect_logs = hooks.packing.collect_logs;
  hooks.packing.collect_logs = [&, collect_logs](ReportInputRecord record,
                                                 GenericArray<StringView> names) {
    // Holds the reading back until the window has been answered, and the short sleep then gives
    // the run time to reach its cancel first. A run that logged the cancel without waiting would
    // put its line ahead of the file's line.
    window_closed.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return collect_logs(std::move(record), std::move(names));
  };
  hooks.show_dialog = [&](StringView) {
    window_closed.Set();
    return CrashDialogResult();
  };
  SentReport sent;
  RecordSend(hooks, sent);
  std::unique_ptr<ReporterRun> run = Prepare(hooks, "MDMP", "console.log;huge.bin");

  EXPECT_EQ(run->PackAndSend(), RunEnd::kCanceledByUser);
  EXPECT_FALSE(sent.sent);
  EXPECT_THAT(LogAfterStart(), ElementsAre(TooLargeLine(), "User canceled Crash Report!"));
}

// Without a window the run waits for the packing at once: the same archives
// and log lines as packing in line.
TEST_F(PackBehindWindowTest, RunWithoutWindowSendsTheWholeArchives) {
  ReporterRunHooks hooks = ReporterRunHooks::Default();
  bool shown = false;
  // Installed just to record a call: the noDialog line in the input must keep the run from getting
  // here.
  hooks.show_dialog = [&](StringView) {
    shown = true;
    return CrashDialogResult();
  };
  SentReport sent;
  RecordSend(hooks, sent);
  std::unique_ptr<ReporterRun> run =
      Prepare(hooks, "MDMP" + NoiseBytes(1 << 20), "game.log;huge.bin", "noDialog:1\n");

  EXPECT_EQ(run->PackAndSend(), RunEnd::kFinished);
  EXPECT_FALSE(shown);
  ASSERT_TRUE(sent.sent);
  EXPECT_EQ(sent.message, "");
  // The line about the missing window comes first because Prepare logs it, before any file is
  // read.
  EXPECT_THAT(LogAfterStart(),
              ElementsAre("Started without dialog window! Automatically send Report.",
                          TooLargeLine(), "Preparing Report", "Crash Reporter Finished!"));
  const ReportArchives expected = PackedHere(*run);
  EXPECT_TRUE(sent.dump == BufferText(expected.dump));
  EXPECT_TRUE(sent.logs == BufferText(expected.logs));
}

// The analytics post answers only once the summary window is up (bounded, so a
// run that posts before showing the window fails instead of hanging).
Signal* g_window_up = nullptr;
// Globals, because AnswerOnceTheWindowIsUp is a plain function and cannot capture the test's
// locals. The test sets both before it installs the hook.
bool g_window_up_during_post = false;

void AnswerOnceTheWindowIsUp(HttpRequest& request) {
  g_window_up_during_post = g_window_up->Wait();
  std::string body = R"({"guid":"g"})";  // the client's buffer is writable
  HttpResponse response{};
  response.status = 200;
  response.body = body.data();
  response.bodySize = body.size();
  // The answer is delivered before this function returns, while `response` and the `body` it
  // points to are still alive.
  request.callback(request.userData, &response, kHttpOk);
}

// The window does not wait for the network: the analytics post goes out behind
// it, ahead of the packing, and the log keeps the steps' order.
TEST_F(PackBehindWindowTest, WindowIsUpWhileTheAnalyticsPostWaitsForItsAnswer) {
  Signal window_up;
  g_window_up = &window_up;
  g_window_up_during_post = false;
  // The hooks are shared by the whole process, so the earlier ones are kept here and put back as
  // soon as the run is over.
  const UploadHooks previous = SetUploadHooks({&AnswerOnceTheWindowIsUp, nullptr});
  ReporterRunHooks hooks = ReporterRunHooks::Default();
  hooks.show_dialog = [&](StringView) {
    window_up.Set();
    CrashDialogResult answer;
    answer.sent = true;
    return answer;
  };
  SentReport sent;
  RecordSend(hooks, sent);
  std::unique_ptr<ReporterRun> run =
      Prepare(hooks, "MDMP" + NoiseBytes(1 << 20), "console.log;huge.bin");

  // Report also does the analytics post, which the tests that call PackAndSend directly leave out.
  EXPECT_EQ(run->Report(), RunEnd::kFinished);
  SetUploadHooks(previous);
  EXPECT_TRUE(g_window_up_during_post) << "the window waited for the analytics answer";
  ASSERT_TRUE(sent.sent);
  // Although the window is already up, the analytics lines come before the too-large line, which
  // shows that packing starts reading only after the post was answered.
  EXPECT_THAT(LogAfterStart(),
              ElementsAre("Sending analytical data.", "Sending Request...", "Crash Analytics: OK",
                          TooLargeLine(), "Preparing Report", "Crash Reporter Finished!"));
  EXPECT_TRUE(sent.dump == BufferText(PackedHere(*run).dump));
}

// A packing dropped while it runs, or never finished, frees what it made.
TEST(ReportPackingTest, DroppedPackingFreesItsWork) {
  TempDir dir;
  const std::string dump = dir.Write("a.mdmp", NoiseBytes(8 << 20));
  ReportInputRecord record;
  record.profilePath = dir.path().c_str();
  record.logsPath = dir.path().c_str();
  record.miniDumpPath = dump.c_str();
  record.dumpFileName = "a.mdmp";
  const GenericArray<StringView> files = MakeReportFileList(record);
  {
    // The inner scope destroys the packing without Finish or Cancel. With 8 MiB of noise the
    // deflate is most likely still running then, so the destructor has to deal with threads at
    // work.
    ReportPacking packing;
    packing.Start(record, files);
  }  // dropped while deflating
  ReportPacking packing;
  packing.Start(record, files);
  packing.Cancel();
  // Finish is called after Cancel too. It then hands back an empty archive and leaves the object
  // ready for another Start.
  const ReportArchives after_cancel = packing.Finish();
  EXPECT_EQ(after_cancel.dump.Size(), 0u);
  // The same object packs again after a cancel.
  packing.Start(record, files);
  const ReportArchives archives = packing.Finish();
  EXPECT_GT(archives.dump.Size(), 8u << 20);
  // The threaded packing must give the same bytes as the synchronous one, even in an object that
  // was canceled before.
  EXPECT_EQ(BufferText(archives.dump), BufferText(PackReportFiles(record, files).dump));
}

// The cancel hook of the ZIP writer: a set flag leaves nothing to send.
TEST(ReportPackingTest, CanceledZipArchiveIsEmpty) {
  std::atomic<bool> cancel{true};
  FileGroup group;
  group.blobs.Push(FileBlob{DynStringBase("a.txt"), ByteBuffer()});
  group.blobs[0].bytes.Resize(4);
  // The group is filled by hand, so its total has to be kept equal to the 4 bytes of its one file.
  group.total_size = 4;
  // The flag is set before the work begins, so the result has no bytes at all, not even the 22 of
  // an archive without entries.
  EXPECT_EQ(BuildZipArchive(std::move(group), {.cancel = &cancel}).Size(), 0u);
  std::atomic<bool> go_on{false};
  FileGroup empty;
  EXPECT_EQ(BuildZipArchive(std::move(empty), {.cancel = &go_on}).Size(), 22u);
}

TEST(ChooseCrashContentTest, ByErrorType) {
  // A line number in the text becomes a variable: "Foo (a.cpp:10)" turns into "Foo ({lineNum0})"
  // with a count of 1. A row that starts with "old" also gets one earlier variable, which is gone
  // when a crash clears its content and still there for the leak, whose text is passed on
  // unchanged. For a script exception, "<missing>" counts as no content.
  const struct {
    ReportErrorType type;
    const char* error_text;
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
    record.errorText = c.error_text;
    record.exceptionType = "Exception text";
    record.crashContent.content = c.before;
    if (std::string(c.before) == "old") {
      // A variable from before: kept unless the content is cleared.
      record.crashContent.variables.Push(ContentVariable{DynStringBase("v"), StringView("1")});
    }
    ChooseCrashContent(record);
    EXPECT_EQ(record.crashContent.content.view().str(), c.content)
        << static_cast<int>(c.type) << " " << c.error_text;
    EXPECT_EQ(record.crashContent.variables.Count(), c.variables)
        << static_cast<int>(c.type) << " " << c.error_text;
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
  // An absolute path is shown as it is apart from its slashes, while dxDiag.txt, a plain name, is
  // placed in the logs folder.
  files.Push("C:\\x\\crash.txt");

  // Pins the wording, order and spacing of the full text. The build number is joined to the
  // version, so "1.2.3" and 4567 read "1.2.3.4567".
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
  // User and computer are passed in, so the expected text does not depend on the machine that runs
  // the test.
  EXPECT_EQ(BuildSummaryText(record, files, "host\\me", "box").view().str(), expected);

  // The GPU lines come with any render fact; the error text only when the script pass
  // found text lines.
  record.systemInfo.renderInfo.vram = 8192;
  record.crashContent.noTextLines = true;
  const std::string text = BuildSummaryText(record, files, "u", "c").view().str();
  EXPECT_THAT(text, HasSubstr("RAM: 16384 MB\nGPU: \nVRAM: 8192MB \nGPU Driver:  [  ]\n\n\n"));
  // The error text is still in the record but no longer shown, because noTextLines is now set.
  EXPECT_THAT(text, testing::EndsWith("Exception: Access violation\n"));
}

TEST(SummaryTextTest, ShownFilePaths) {
  // A name is taken as absolute when it starts with a slash, a backslash or one drive letter and a
  // colon; "ab:/x" has two letters, so it goes under the logs folder. "./" is kept as given, but
  // ".hidden" is a plain name. A logs path that already ends in a slash does not get a second one,
  // and an empty name shows the folder itself.
  const struct {
    const char* logs_path;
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
    EXPECT_EQ(ShownReportFilePath(c.logs_path, c.name).view().str(), c.shown)
        << c.logs_path << " " << c.name;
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
  // The closing slash is deliberate: the expected paths below have a single slash before ".save".
  const std::string profile = dir.path() + "/";
  ReportInputRecord record;
  record.profilePath = profile.c_str();
  record.logsPath = record.profilePath;
  record.engineSettingsPath = "sub\\Engine.conf";
  record.gameSettingsPath = "Game.conf";

  EXPECT_EQ(ShownEngineSettingsPath(record).view().str(),
            dir.path() + "/.save/settings/sub/Engine.conf");
  // The game settings file is named without a folder but is looked up beside the engine settings,
  // so "sub\\Engine.conf" places "Game.conf" in "sub" as well.
  EXPECT_EQ(ShownGameSettingsPath(record).view().str(),
            dir.path() + "/.save/settings/sub/Game.conf");
  // The list of names is empty and the record has no dump, so the two files counted here can only
  // be the settings.
  const FileGroup group = CollectReportFiles(record, GenericArray<StringView>());
  EXPECT_EQ(group.blobs.Count(), 2u) << "both shown files are read";

  record.engineSettingsPath = StringView();
  EXPECT_EQ(ShownEngineSettingsPath(record).view().str(), "");
  // Without an engine settings path there is no folder to follow, so the file is shown directly
  // under the settings folder. No such file exists there: the shown path does not depend on the
  // disk.
  EXPECT_EQ(ShownGameSettingsPath(record).view().str(), dir.path() + "/.save/settings/Game.conf");
}

TEST(HttpClientFailureTest, WithoutWindowTheErrorGoesToStandardError) {
  ReporterLogCapture log;
  // Capturing has to begin before the call, as text written earlier would not be caught.
  testing::internal::CaptureStderr();
  ReportHttpClientFailure(/*no_window=*/true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Tessaryn Crash Reporter Error: Failed to initialize Http Client!\n");
  // The log gets the bare message, without the program's prefix that standard error shows.
  EXPECT_THAT(log.Messages(), ElementsAre("Failed to initialize Http Client!"));
}

// Both conditions are needed: an error code spoils a status of 200, and a status other than 200
// spoils a post without an error.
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
