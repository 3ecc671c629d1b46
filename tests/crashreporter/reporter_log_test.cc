/*
 * Checks the reporter log through the files it leaves behind, and the choice of the log file's
 * path for a report. The logging tests point the global ReporterLogPath at a file in a temporary
 * folder, log, and read the messages back without their time prefix. That path is shared state, so
 * these tests set it back to empty before they end, or leave that to ReporterLogCapture's
 * destructor. The path tests pass an input record and a start time to MakeReporterLogPath and
 * compare the result, along with any folder it created.
 */
#include "crashreporter/log/reporter_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "crashreporter/input/input_record.h"
#include "crashreporter/reporter_log_capture.h"
#include "support/files/temp_dir.h"
#include "system/time/date_time.h"

namespace tsr {
namespace {

using test::ReporterLogCapture;
using test::TempDir;
using ::testing::ElementsAre;

using test::ReadFile;

TEST(ReporterLogTest, LineFormatAndAppending) {
  ReporterLogCapture log;
  ReporterLog("Crash reporter started!");
  ReporterLog("RGD file %s found (time %d)", "x.rgd", -5);
  // An empty message still yields a line of its own, holding just the prefix.
  ReporterLog("%s", "");
  EXPECT_THAT(log.Messages(),
              ElementsAre("Crash reporter started!", "RGD file x.rgd found (time -5)", ""));
}

TEST(ReporterLogTest, LongMessageIsCut) {
  TempDir dir;
  const std::string path = dir.path() + "/r.log";
  ReporterLogPath = path.c_str();
  // Of the 20000 characters, 16382 reach the file.
  ReporterLog("%s", std::string(20000, 'm').c_str());
  ReporterLogPath = DynStringBase();
  EXPECT_THAT(test::ReadReporterLogMessages(path), ElementsAre(std::string(16382, 'm')));
  // Checked on the raw file because getline returns the same last message whether or not a newline
  // follows it, so the check above can't show that the cut keeps the line end.
  EXPECT_EQ(ReadFile(path).back(), '\n');
}

TEST(ReporterLogTest, NothingIsWrittenWithoutPathOrWhereNoFileOpens) {
  TempDir dir;
  ReporterLogPath = DynStringBase();
  ReporterLog("dropped");
  // A folder in the file's place, and a missing folder: both lines are lost quietly.
  ReporterLogPath = dir.path().c_str();
  ReporterLog("dropped");
  ReporterLogPath = (dir.path() + "/missing/r.log").c_str();
  ReporterLog("dropped");
  ReporterLogPath = DynStringBase();
  // Also shows that logging does not create the missing folder.
  EXPECT_TRUE(dir.List().empty());
}

// Lines logged before the log's file is known wait for it, in order and with
// the time they were logged; another thread's lines are not held.
TEST(ReporterLogHoldTest, HeldLinesAreWrittenOnceThePathIsSet) {
  TempDir dir;
  const std::string path = dir.path() + "/r.log";
  ReporterLogPath = DynStringBase();
  {
    ReporterLogHold hold;
    ReporterLog("Looking for AMD file...");
    // Joining at once fixes the order of events: this line is logged while the hold is active and
    // the path is still empty, so it is dropped and must be absent from the final list.
    std::thread([] { ReporterLog("from another thread"); }).join();
    ReporterLog("RGD file %s found (time %d)", "x.rgd", 12);
    EXPECT_TRUE(dir.List().empty()) << "nothing is written while the path is empty";
    // The path has to be set before Release, which writes the held lines to whatever path is
    // current.
    ReporterLogPath = path.c_str();
    hold.Release();
    // The hold is still in scope but already released, so this line goes straight to the file,
    // after the held ones.
    ReporterLog("Crash reporter started!");
    hold.Release();  // a second release writes nothing again
  }
  ReporterLog("after the hold");
  ReporterLogPath = DynStringBase();
  EXPECT_THAT(test::ReadReporterLogMessages(path),
              ElementsAre("Looking for AMD file...", "RGD file x.rgd found (time 12)",
                          "Crash reporter started!", "after the hold"));
}

TEST(ReporterLogHoldTest, LinesOfAHoldThatEndsUnreleasedAreDropped) {
  TempDir dir;
  const std::string path = dir.path() + "/r.log";
  ReporterLogPath = DynStringBase();
  {
    ReporterLogHold hold;
    ReporterLog("held, never written");
  }
  ReporterLog("no hold: dropped");
  {
    ReporterLogHold hold;
    ReporterLog("held, released without a path");
    hold.Release();  // the lines have nowhere to go
    ReporterLog("after an empty release: dropped");
  }
  // Set only after both holds have ended, so that any line kept beyond its hold would show up
  // ahead of "written".
  ReporterLogPath = path.c_str();
  ReporterLog("written");
  ReporterLogPath = DynStringBase();
  EXPECT_THAT(test::ReadReporterLogMessages(path), ElementsAre("written"));
}

TEST(ReporterLogTest, BackslashesSeparateFolders) {
  TempDir dir;
  // The folder is made first because the log does not create missing ones.
  dir.MakeDir("logs");
  ReporterLogPath = (dir.path() + "\\logs\\r.log").c_str();
  ReporterLog("line");
  ReporterLogPath = DynStringBase();
  EXPECT_THAT(test::ReadReporterLogMessages(dir.path() + "/logs/r.log"), ElementsAre("line"));
}

ReportInputRecord CrashRecord(const std::string& logs_path, StringView attached) {
  ReportInputRecord record;
  record.logsPath = logs_path.c_str();
  record.errorType = ReportErrorType::CRASH;
  record.errorTypeText = "CRASH";
  // An empty name leaves the list of attached files empty instead of adding a blank entry.
  if (!attached.empty()) record.attachedFiles.Push(attached);
  return record;
}

// The attached name must match exactly: a trailing space, a folder in front or a capital letter
// each lead to CrashReporter.log.
TEST(ReporterLogPathTest, CrashLogsIntoConsoleLogOnlyWhenItIsAttached) {
  TempDir dir;
  const struct {
    StringView attached;
    std::string file;
  } cases[] = {
      {"console.log", "/console.log"},        {"", "/CrashReporter.log"},
      {"console.log ", "/CrashReporter.log"}, {"logs/console.log", "/CrashReporter.log"},
      {"Console.log", "/CrashReporter.log"},
  };
  for (const auto& c : cases) {
    const ReportInputRecord record = CrashRecord(dir.path(), c.attached);
    // A start time of 0 will do, as neither crash file name contains a date.
    EXPECT_EQ(MakeReporterLogPath(record, 0).view().str(), dir.path() + c.file) << c.attached.str();
  }
  EXPECT_TRUE(dir.List().empty());  // a CRASH makes no folder
}

TEST(ReporterLogPathTest, OtherEventsGetADatedFileOfTheirOwn) {
  TempDir dir;
  uint64_t start = 0;
  // The same start value feeds both the expected date and the calls under test, so a clock tick in
  // between can't make them differ.
  GetSystemFileTime(&start);
  DateTime local;
  FileTimeToLocalDateTime(start, &local);
  char date[32];
  std::snprintf(date, sizeof(date), "%04u-%02u-%02u_%02u-%02u-%02u", unsigned{local.year},
                unsigned{local.month}, unsigned{local.day}, unsigned{local.hour},
                unsigned{local.minute}, unsigned{local.second});

  ReportInputRecord record;
  record.logsPath = dir.path().c_str();
  record.errorType = ReportErrorType::VME;
  record.errorTypeText = "VME";
  record.seqNum = 7;
  const std::string path = MakeReporterLogPath(record, start).view().str();
  EXPECT_EQ(path, dir.path() + "/.crashReporter/" + date + "_VME_7.log");
  // Checks the shape separately from the date computed above, including the zero padding to fixed
  // widths.
  EXPECT_TRUE(std::regex_match(
      path,
      std::regex(".*/\\.crashReporter/\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d_VME_7\\.log")));
  EXPECT_THAT(dir.List(), ElementsAre(".crashReporter"));

  // The folder is there now; an unknown type names the file "UNKNOWN".
  ReportInputRecord unknown;
  unknown.logsPath = dir.path().c_str();
  // The largest 32-bit unsigned value, which would come out as -1 if it were formatted as signed.
  unknown.seqNum = 4294967295u;
  EXPECT_EQ(MakeReporterLogPath(unknown, start).view().str(),
            dir.path() + "/.crashReporter/" + date + "_UNKNOWN_4294967295.log");
  EXPECT_THAT(dir.List(), ElementsAre(".crashReporter"));
}

}  // namespace
}  // namespace tsr
