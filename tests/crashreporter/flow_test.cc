#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crashreporter/crash_reporter.h"
#include "crashreporter/report_filters.h"
#include "crashreporter/temp_dir.h"
#include "platform/arguments.h"

namespace tsr {
namespace {

using ::testing::ElementsAre;
using testing_support::TempDir;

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
  void TearDown() override { platform::SetArguments(std::vector<std::string>{}); }

  RunEnd Run(const std::string& input) {
    const std::string path = dir_.Write("input.txt", input);
    platform::SetArguments({"crashreporter", "--input", path});
    return run_.Run();
  }

  TempDir dir_;
  ReporterRun run_;
};

// The lines every reportable event carries.
const std::string kReportable =
    "profile-path:/home/p\ndumpvault-config:https://dv.example/;token\n";

TEST(ReporterRunEndTest, WaysOut) {
  const struct {
    std::string input;
    RunEnd end;
  } cases[] = {
      {"error-type:CRASH\ndumpvault-config:u;t\n", RunEnd::kNoProfilePath},
      {"profile-path:/p\nerror-type:CRASH\n", RunEnd::kNotReportable},
      {"profile-path:/p\nerror-type:CRASH\ndumpvault-config:u;\n", RunEnd::kNotReportable},
      {"profile-path:/p\nerror-type:CRASH\ndumpvault-config:u\n", RunEnd::kNotReportable},
      {kReportable + "error-type:crash\n", RunEnd::kNotReportable},
      {kReportable + "error-type:CRASH\nexception-type:Breakpoint\n", RunEnd::kIgnoredException},
      {kReportable + "error-type:CRASH\nexception-type:at Breakpoint 3\n",
       RunEnd::kIgnoredException},
      {kReportable + "error-type:CRASH\nexception-type:BREAKPOINT\n", RunEnd::kReadyForHttpClient},
      {kReportable + "error-type:VME\naddons:M,1,1\n", RunEnd::kVmeWithAddons},
      {kReportable + "error-type:VME\naddons:M,1,1\nmode:Forgedesk\n", RunEnd::kVmeWithAddons},
      {kReportable + "error-type:VME\nmode:Forgedesk\n", RunEnd::kVmeFromForgedesk},
      {kReportable + "error-type:VME\nmode:Forgedesk\r\n", RunEnd::kReadyForHttpClient},
      {kReportable + "error-type:CRASH\naddons:M,1,1\nmode:Forgedesk\n",
       RunEnd::kReadyForHttpClient},
      {kReportable + "error-type:SCRIPT_LEAK\n", RunEnd::kReadyForHttpClient},
  };
  for (const auto& c : cases) {
    TempDir dir;
    platform::SetArguments({"crashreporter", "--input", dir.Write("input.txt", c.input)});
    ReporterRun run;
    EXPECT_EQ(run.Run(), c.end) << c.input;
    EXPECT_THAT(dir.List(), ElementsAre("input.txt")) << c.input;
  }
  platform::SetArguments(std::vector<std::string>{});
}

TEST(ReporterRunEndTest, ExitCodes) {
  EXPECT_EQ(ExitCode(RunEnd::kInputUnreadable), 1);
  for (RunEnd end :
       {RunEnd::kNoProfilePath, RunEnd::kNotReportable, RunEnd::kIgnoredException,
        RunEnd::kVmeWithAddons, RunEnd::kVmeFromForgedesk, RunEnd::kReadyForHttpClient}) {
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
  Run("profile-path:/home/p\n");
  EXPECT_EQ(run_.record().logsPath, "/home/p");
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
    const std::string input =
        "profile-path:/p\nerror-type:CRASH\nmini-dump-path:" + std::string(c.path) + "\n";
    platform::SetArguments({"crashreporter", "--input", dir.Write("input.txt", input)});
    ReporterRun run;
    run.Run();
    EXPECT_EQ(run.record().dumpFileName.str(), c.fileName) << c.path;
    EXPECT_EQ(run.record().miniDumpPath.str(), c.shownPath) << c.path;
  }
  platform::SetArguments(std::vector<std::string>{});
}

TEST(ReportFiltersTest, IgnoredTexts) {
  ASSERT_EQ(IgnoredExceptionTexts.Count(), 1u);
  EXPECT_STREQ(IgnoredExceptionTexts[0], "Breakpoint");
  EXPECT_FALSE(ContainsIgnoredText(StringView()));
  EXPECT_FALSE(ContainsIgnoredText("Breakpoin"));
  EXPECT_TRUE(ContainsIgnoredText("BreakBreakpoint"));
}

}  // namespace
}  // namespace tsr
