/*
 * Drives LogPrintf and follows each line to where it ends up: the standard streams, the
 * process-wide history with its listeners, and the log files. Quieter levels go to standard
 * output, WARNING and above to standard error. Open LogScopes indent a message, lend it their
 * category when it has none, and print their own lines ahead of it. The minimum level, the scope
 * stack, the history's listeners, the engine and the file system all outlive a single call, so the
 * tests and the fixture undo what they change.
 */
#include "system/log/log.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process/process_heap.h"
#include "support/files/temp_dir.h"
#include "support/process/capture_log.h"
#include "system/core/engine.h"
#include "system/io/disk_file_system.h"
#include "system/log/log_history.h"
#include "system/log/log_scope.h"
#include "system/log/on_log_added.h"

namespace tsr {
namespace {

using test::CapturedStreams;
using test::CaptureStreams;

// Collects the text of every line that reaches the history.
class HistoryRecorder : public EventHandler {
 public:
  // Listens for exactly as long as the object lives, so a test sees only the lines logged after it
  // creates one. The destructor must unregister, or the history would keep a pointer to a dead
  // local.
  HistoryRecorder() { GetLogHistory().AddListener(this); }
  ~HistoryRecorder() override { GetLogHistory().RemoveListener(this); }

  int32_t OnEvent(Event& event) override {
    if (const OnLogAdded* added = ItemCast<OnLogAdded>(&event)) {
      // Copies the text, because the tests compare it after the logging call has returned.
      texts.push_back(added->entry()->text.c_str());
      categories.push_back(added->entry()->category);
    }
    return 0;
  }

  std::vector<std::string> texts;
  // Runs parallel to texts: the same index describes the same line.
  std::vector<int32_t> categories;
};

// Leaves no scope open and the default minimum level behind.
class LogTest : public testing::Test {
 protected:
  // Also cleans up when a failed ASSERT leaves a test before its own pops. A leftover scope would
  // indent or mute the lines of the next test on this thread.
  void TearDown() override {
    while (GetThreadLogScopes().count > 0) LogScope::Pop();
    SetLogMinimumLevel(NORMAL);
  }
};

TEST_F(LogTest, LineFormatByLevel) {
  struct Case {
    uint32_t level;
    std::string out;
    std::string err;
  };
  // A tagged line is the category padded to ten characters, three characters for the tag, then ":
  // ". NORMAL leaves the tag blank. Levels outside the table get neither tag nor colon, so the
  // text follows the ten-character column directly. Levels 15 and 17 show the streams changing
  // over between them.
  const Case cases[] = {
      {NORMAL, "DEFAULT      : text 7\n", ""},
      {5, "DEFAULT   text 7\n", ""},  // not in the table: no tag
      {15, "DEFAULT   text 7\n", ""},
      {WARNING, "", "DEFAULT   (W): text 7\n"},
      {ERROR, "", "DEFAULT   (E): text 7\n"},
      {FATAL, "", "DEFAULT   (F): text 7\n"},
      {17, "", "DEFAULT   text 7\n"},
      {9, "DEFAULT   text 7\n", ""},
      // Dropped at the entry even with the minimum level lowered.
      {SPAM, "", ""},
      {VERBOSE, "", ""},
      {3, "", ""},
      {DEBUG, "", ""},
  };
  // With the default minimum, level 5 would print nothing, as the next test shows. Lowering it
  // leaves only the fixed check to drop the last four rows.
  SetLogMinimumLevel(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Category 0 means none was given; with no scope open it prints as DEFAULT.
    CapturedStreams output = CaptureStreams([&] { LogPrintf(c.level, 0, "text %d", 7); });
    EXPECT_EQ(output.out, c.out);
    EXPECT_EQ(output.err, c.err);
  }
}

TEST_F(LogTest, LevelFiveIsDroppedByTheDefaultMinimum) {
  CapturedStreams output = CaptureStreams([] { LogPrintf(5, 0, "below NORMAL"); });
  EXPECT_EQ(output.out, "");
}

TEST_F(LogTest, MinimumLevelDropsLowerMessages) {
  SetLogMinimumLevel(ERROR);
  CapturedStreams output = CaptureStreams([] {
    LogPrintf(WARNING, 0, "dropped");
    // A level equal to the minimum still prints.
    LogPrintf(ERROR, 0, "kept");
  });
  EXPECT_EQ(output.err, "DEFAULT   (E): kept\n");
}

TEST_F(LogTest, CategoryColumn) {
  CapturedStreams output = CaptureStreams([] {
    LogPrintf(NORMAL, MEMORY, "a");
    // At eleven characters this name overflows its column. It is not cut, so the colon moves one
    // place to the right.
    LogPrintf(NORMAL, PATHFINDING, "b");
    // An unknown category leaves the column blank instead of falling back to DEFAULT. The last
    // call shows that a message's own newline is not doubled.
    LogPrintf(NORMAL, 99, "c");
    LogPrintf(ERROR, PATHFINDING, "d");
    LogPrintf(NORMAL, 0, "ends in a newline\n");
  });
  EXPECT_EQ(output.out,
            "MEMORY       : a\n"
            "PATHFINDING   : b\n"
            "             : c\n"
            "DEFAULT      : ends in a newline\n");
  EXPECT_EQ(output.err, "PATHFINDING(E): d\n");
}

TEST(LogCategoryTest, Names) {
  EXPECT_STREQ(GetLogCategoryName(DEFAULT), "DEFAULT");
  EXPECT_STREQ(GetLogCategoryName(MEMORY), "MEMORY");
  EXPECT_STREQ(GetLogCategoryName(PLATFORM), "PLATFORM");
  // An unnamed category yields an empty string, never null, in these cases. The DEFAULT printed
  // for category 0 is thus chosen when logging, not by this lookup.
  EXPECT_STREQ(GetLogCategoryName(0), "");
  EXPECT_STREQ(GetLogCategoryName(30), "");
  EXPECT_STREQ(GetLogCategoryName(-1), "");
}

TEST_F(LogTest, EmptyMessageProducesNoLine) {
  HistoryRecorder history;
  CapturedStreams output = CaptureStreams([] {
    LogPrintf(NORMAL, 0, "%s", "");
    // A precision of 0 prints none of "hidden", so emptiness is judged on the formatted text and
    // not on the format or its arguments.
    LogPrintf(WARNING, 0, "%.0s", "hidden");
  });
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "");
  EXPECT_TRUE(history.texts.empty());
}

TEST_F(LogTest, HistoryGetsTheLineWithoutItsNewline) {
  HistoryRecorder history;
  CapturedStreams output = CaptureStreams([] {
    LogPrintf(NORMAL, 0, "with newline\n");
    LogPrintf(WARNING, AI, "without");
  });
  EXPECT_EQ(output.out, "DEFAULT      : with newline\n");
  EXPECT_EQ(output.err, "AI        (W): without\n");
  EXPECT_EQ(history.texts,
            (std::vector<std::string>{"DEFAULT      : with newline", "AI        (W): without"}));
  // The history stores the category that was settled on: the 0 passed in arrives as DEFAULT.
  EXPECT_EQ(history.categories, (std::vector<int32_t>{DEFAULT, AI}));
}

// Logs from inside its own notification, as a console that reports its errors might.
class LoggingListener : public EventHandler {
 public:
  int32_t OnEvent(Event& event) override {
    // If this nested line entered the history, it would notify this listener again and the two
    // would recurse without end.
    if (ItemCast<OnLogAdded>(&event)) LogPrintf(NORMAL, GUI, "listener saw a line");
    return 0;
  }
};

TEST_F(LogTest, LinesLoggedByAListenerSkipTheHistory) {
  HistoryRecorder history;
  LoggingListener listener;
  GetLogHistory().AddListener(&listener);
  CapturedStreams output = CaptureStreams([] { LogPrintf(NORMAL, 0, "outer"); });
  // Unlike HistoryRecorder, this listener does not unregister itself, so it has to be removed
  // before it goes out of scope.
  GetLogHistory().RemoveListener(&listener);
  EXPECT_EQ(output.out, "DEFAULT      : outer\nGUI          : listener saw a line\n");
  EXPECT_EQ(history.texts, std::vector<std::string>{"DEFAULT      : outer"});
}

// How many more allocations the hook below will refuse.
std::atomic<int> g_heap_failures_left{0};

// Returns true for a request that should fail and uses up one failure. When the exchange loses a
// race, it reloads left and the loop tests again; when it succeeds, left keeps the old value,
// which is above 0. Starting from 2, the calls return true, true, then false.
bool FailFirstAllocations(uint64_t) {
  int left = g_heap_failures_left.load();
  while (left > 0 && !g_heap_failures_left.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

TEST_F(LogTest, LineIsOutBeforeTheHistoryNeedsMemory) {
  HistoryRecorder history;
  // Set before the hook is installed, so the first request the hook sees is already refused.
  g_heap_failures_left = 2;
  platform::SetHeapFailureHookForTesting(FailFirstAllocations);
  CapturedStreams output = CaptureStreams([] { LogPrintf(NORMAL, 0, "needs memory"); });
  platform::SetHeapFailureHookForTesting(nullptr);
  // Zero proves both refusals were used; otherwise the test could pass without memory ever running
  // short.
  EXPECT_EQ(g_heap_failures_left, 0);
  EXPECT_EQ(output.out, "DEFAULT      : needs memory\n");
  // The memory reports logged while the history waited for its copy stay out of it.
  EXPECT_NE(output.err.find("Out of memory when requested"), std::string::npos);
  EXPECT_EQ(history.texts, std::vector<std::string>{"DEFAULT      : needs memory"});
}

TEST_F(LogTest, LongMessageIsCut) {
  const std::string text(20000, 'x');
  CapturedStreams output = CaptureStreams([&] { LogPrintf(NORMAL, 0, "%s", text.c_str()); });
  // The limit covers the prefix and the newline too. A cut line still ends in '\n', so the next
  // line starts on its own row. Asserting the size first also keeps back() away from an empty
  // string.
  ASSERT_EQ(output.out.size(), kLogLineBufferSize - 1);
  EXPECT_EQ(output.out.back(), '\n');
}

TEST_F(LogTest, PendingScopeLinesArePrintedOncePerPass) {
  const DynStringBase subject("sub");
  ASSERT_NE(LogScope::PushText(RESOURCES, "Load", "a.txt", 0), nullptr);
  // Category 0 takes RESOURCES from the scope around it, and so do the messages below that pass 0.
  ASSERT_NE(LogScope::PushRefString(0, "Inner", subject, kLogScopeQuoteLink), nullptr);
  HistoryRecorder history;
  CapturedStreams output = CaptureStreams([] {
    LogPrintf(WARNING, 0, "warn");
    LogPrintf(NORMAL, 0, "note");
    LogPrintf(WARNING, 0, "warn again");
    LogPrintf(NORMAL, AI, "note again");
  });
  const std::string scopes = "RESOURCES    : Load 'a.txt'\n RESOURCES    : Inner @\"sub\"\n";
  // Each stream shows the two scope lines once, ahead of its first message; "warn again" and "note
  // again" do not repeat them. Every open scope adds one space of indent.
  EXPECT_EQ(output.err, scopes + "  RESOURCES (W): warn\n  RESOURCES (W): warn again\n");
  EXPECT_EQ(output.out, scopes + "  RESOURCES    : note\n  AI           : note again\n");
  // Four messages, plus two scope lines for each of the two streams: 4 + 2 * 2 = 8.
  EXPECT_EQ(history.texts.size(), 8u);  // scope lines reach the history too

  LogScope::Pop();
  LogScope::Pop();
  CapturedStreams after = CaptureStreams([] { LogPrintf(NORMAL, 0, "outside"); });
  EXPECT_EQ(after.out, "DEFAULT      : outside\n");
}

TEST_F(LogTest, ScopeWithoutSubjectAndPrintOnOpen) {
  CapturedStreams output = CaptureStreams([] {
    LogScope::PushText(ENGINE, "Outer", "", 0);  // an empty subject is not shown
    LogScope::PushText(0, "Opened", "s", kLogScopePrintOnOpen);
    LogPrintf(NORMAL, 0, "inside");
    LogPrintf(WARNING, 0, "warned");
  });
  EXPECT_EQ(output.out,
            "ENGINE       : Outer\n"
            " ENGINE       : Opened 's'\n"
            "  ENGINE       : inside\n");
  // Printing on open covered standard output only, so the first warning still brings both scope
  // lines to standard error.
  EXPECT_EQ(output.err,
            "ENGINE       : Outer\n"
            " ENGINE       : Opened 's'\n"
            "  ENGINE    (W): warned\n");
}

TEST_F(LogTest, MuteScopeDropsEverything) {
  HistoryRecorder history;
  CapturedStreams output = CaptureStreams([] {
    LogScope::PushText(0, "Outer", "x", 0);
    LogScope* mute = LogScope::PushText(0, "Quiet", nullptr, kLogScopeMute);
    EXPECT_NE(mute, nullptr);
    // This scope has no mute flag of its own, yet the muted one beneath it still silences the
    // thread.
    LogScope::PushText(0, "Inside", nullptr, 0);
    EXPECT_TRUE(LogScope::IsMuted());
    LogPrintf(FATAL, 0, "dropped");
    LogScope::Pop();
    LogScope::Pop();
    EXPECT_FALSE(LogScope::IsMuted());
    // "Outer" appears only now, because the dropped FATAL message did not use up its pending line.
    // That makes two history entries: the scope line and "kept".
    LogPrintf(NORMAL, 0, "kept");
  });
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(output.out, "DEFAULT      : Outer 'x'\n DEFAULT      : kept\n");
  EXPECT_EQ(history.texts.size(), 2u);
}

TEST_F(LogTest, TimedScopeLogsItsDurationAtThePop) {
  CapturedStreams output = CaptureStreams([] {
    LogScope::PushText(INIT, "Outer", nullptr, 0);
    LogScope::PushText(0, "Work", nullptr, kLogScopeTimed);
    LogPrintf(NORMAL, 0, "busy");
    // The pop logs the duration at the scope's own indent, one space here, and under PROFILING
    // instead of the inherited INIT. The time varies, so the output is matched by pattern.
    LogScope::Pop();
  });
  const std::regex expected(
      "INIT         : Outer\n"
      " INIT         : Work\n"
      "  INIT         : busy\n"
      " PROFILING    : Work took: \\d+\\.\\d{6} ms\n");
  EXPECT_TRUE(std::regex_match(output.out, expected)) << output.out;
}

TEST_F(LogTest, The65thPushFails) {
  for (uint32_t i = 0; i < LogScope::kMaxDepth; ++i) {
    ASSERT_NE(LogScope::PushText(0, "s", nullptr, 0), nullptr) << i;
  }
  EXPECT_EQ(LogScope::PushText(0, "s", nullptr, 0), nullptr);
  EXPECT_EQ(LogScope::PushRefString(0, "s", DynStringBase("x"), 0), nullptr);
  // Failed pushes leave the count alone, so they must not be paired with a Pop: it would close a
  // scope that someone else opened.
  EXPECT_EQ(GetThreadLogScopes().count, LogScope::kMaxDepth);
  LogScope::Pop();
  EXPECT_EQ(GetThreadLogScopes().count, LogScope::kMaxDepth - 1);
}

TEST_F(LogTest, ScopeHoldsAReferenceToItsString) {
  DynStringBase subject("shared");
  {
    DynStringBase copy = subject;  // shares the block
    LogScope::PushRefString(0, "t", copy, 0);
  }
  // The copy is already gone and subject now holds other text, so only the scope can still supply
  // "shared" when its line is printed.
  subject = "changed";  // the scope's reference keeps the old text alive
  CapturedStreams output = CaptureStreams([] { LogPrintf(NORMAL, 0, "m"); });
  EXPECT_EQ(output.out, "DEFAULT      : t 'shared'\n DEFAULT      : m\n");
}

TEST_F(LogTest, ScopesBelongToTheirThread) {
  // The mute applies to this thread's stack alone. The other thread prints normally, and without a
  // line for this scope.
  LogScope::PushText(0, "Main thread", nullptr, kLogScopeMute);
  CapturedStreams output =
      CaptureStreams([] { std::thread([] { LogPrintf(NORMAL, 0, "other thread"); }).join(); });
  EXPECT_EQ(output.out, "DEFAULT      : other thread\n");
}

using test::ReadFile;

// Lines of the file after its header, without their time prefixes.
std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream text(ReadFile(path));
  std::string line;
  const std::regex timed("\\d\\d:\\d\\d:\\d\\d\\.\\d{3} (.*)");
  std::smatch match;
  while (std::getline(text, line)) {
    // The whole line has to match, so the dashes, the "Log ... started at" line and the blank line
    // of the header drop out. Group 1 is the text after the time: "09:05:03.007 one" gives "one".
    if (std::regex_match(line, match, timed)) lines.push_back(match[1]);
  }
  return lines;
}

TEST_F(LogTest, LogFilesAreWrittenOnlyWhileAnEngineExists) {
  const test::TempDir temp("log_test");
  const std::string folder = temp.path();
  DiskFileSystem file_system;
  file_system.AddRoot("logs", folder);
  FileSystem* previous = SetFileSystem(&file_system);
  // Enabled before the first message, so the empty folder below can only be due to the missing
  // engine.
  SetLogMainFileEnabled(true);

  CaptureStreams([] { LogPrintf(ERROR, SCRIPT, "no engine"); });
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  Engine engine;
  Engine::Install(&engine);
  // The script warning goes to error.log, console.log and script.log, the normal line to
  // console.log alone. Turning the main file off stops console.log but not error.log, which still
  // receives the last error.
  CaptureStreams([] {
    LogPrintf(WARNING, SCRIPT, "script warning");
    LogPrintf(NORMAL, DEFAULT, "normal");
    SetLogMainFileEnabled(false);
    LogPrintf(ERROR, 0, "error");
  });
  // Undone before the comparisons, so that neither the local engine nor the local file system
  // stays installed after this function ends.
  Engine::Install(nullptr);
  SetLogMainFileEnabled(false);
  SetFileSystem(previous);

  EXPECT_EQ(FileLines(folder + "/error.log"),
            (std::vector<std::string>{"SCRIPT    (W): script warning", "DEFAULT   (E): error"}));
  EXPECT_EQ(FileLines(folder + "/console.log"),
            (std::vector<std::string>{"SCRIPT    (W): script warning", "DEFAULT      : normal"}));
  EXPECT_EQ(FileLines(folder + "/script.log"),
            std::vector<std::string>{"SCRIPT    (W): script warning"});
  // Warnings and errors do not create the crash log.
  EXPECT_FALSE(std::filesystem::exists(folder + "/crash.log"));
}

}  // namespace
}  // namespace tsr
