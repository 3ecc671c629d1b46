/*
 * Checks when a crash leaves a line in CrashReports.log, which folder that file lands in and what
 * the line may hold. Fixture tests work on real files: each gets a fresh temp folder with a
 * profile folder inside, builds its input through Record, calls AppendCrashReportsLog, and then
 * reads the expected file back or lets HistoryFiles search the whole tree, so that a file in the
 * wrong place is noticed too. The other tests need no folder and drive StripFileName and
 * StringViewList::Contains directly on tables of small texts.
 */
#include "crashreporter/log/report_history.h"
#include "support/files/temp_dir.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tsr {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;

// The view borrows the string's bytes, so `text` must outlive every use of the result. The length
// is narrowed to 32 bits.
StringView View(const std::string& text) {
  return StringView(text.data(), static_cast<uint32_t>(text.size()));
}

// The whole match and its groups when `text` matches the extended regular expression
// `pattern`; empty otherwise.
std::vector<std::string> MatchFields(const char* pattern, const std::string& text) {
  regex_t regex;
  // A pattern that does not compile gives the same empty result as a text that does not match, so
  // callers check the number of fields first.
  if (regcomp(&regex, pattern, REG_EXTENDED) != 0) return {};
  // re_nsub counts the groups in the pattern; the extra slot is for the whole match, which regexec
  // puts at index 0. Six groups therefore give seven fields.
  std::vector<regmatch_t> groups(regex.re_nsub + 1);
  std::vector<std::string> fields;
  if (regexec(&regex, text.c_str(), groups.size(), groups.data(), 0) == 0) {
    for (const regmatch_t& group : groups) {
      // The offsets are usable only for a group that took part in the match. An optional group
      // left out would have -1 here and make substr throw; the pattern used below has no optional
      // group.
      fields.push_back(text.substr(group.rm_so, group.rm_eo - group.rm_so));
    }
  }
  regfree(&regex);
  return fields;
}

class ReportHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<test::TempDir>("report_history");
    root_ = temp_->path();
    profile_ = (root_ / "Game" / "profile").string();
    // The folder must exist before a write, since a missing one gets no history (see
    // MissingFolderIsSkippedSilently).
    fs::create_directories(profile_);
  }
  void TearDown() override { temp_.reset(); }

  // A CRASH record that calls for a history line; the texts it views live in the fixture.
  ReportInputRecord Record(const std::string& logs_path, const char* mode = "Client") {
    // Kept in the fixture before it is viewed, because callers may pass a temporary. A later call
    // overwrites the string under the views of earlier records, so records that are alive together
    // must use the same path.
    logs_path_ = logs_path;
    ReportInputRecord record;
    record.errorType = ReportErrorType::CRASH;
    record.mode = mode;
    record.profilePath = View(profile_);
    record.logsPath = View(logs_path_);
    record.attachedFiles.Push("crash.txt");
    // The history depends on this exact entry; replacing the list with a near miss of the name
    // suppresses the line.
    record.attachedFiles.Push("console.log");
    return record;
  }

  std::vector<fs::path> HistoryFiles() const {
    // The iterator's order is unspecified, so the result is fit for comparing with a list of at
    // most one path.
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.path().filename() == "CrashReports.log") found.push_back(entry.path());
    }
    return found;
  }

  std::unique_ptr<test::TempDir> temp_;
  fs::path root_;
  std::string profile_;
  std::string logs_path_;
};

// A logs path below "/logs/" is cut back to that folder: Game/logs/logs_2024-03-05_14-02-09 gives
// Game/logs. Game/logs itself and Game/profile have nothing to cut and hold the file themselves.
TEST_F(ReportHistoryTest, HistoryGoesToTheLogsFolder) {
  struct Case {
    const char* logs_path;  // below the temp folder
    const char* history;    // below the temp folder
    bool backslashes;       // the logs path is written with backslashes only
  };
  const Case cases[] = {
      {"Game/logs/logs_2024-03-05_14-02-09", "Game/logs/CrashReports.log", false},
      {"Game/logs", "Game/logs/CrashReports.log", false},
      {"Game/profile", "Game/profile/CrashReports.log", false},
      // The cut keeps "...\\logs\\", which is no "/logs/", so the history lands inside x.
      {"Game/logs/x", "Game/logs/x/CrashReports.log", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logs_path);
    fs::create_directories(root_ / c.logs_path);
    std::string logs_path = (root_ / c.logs_path).string();
    // Every separator is swapped, those of the temp folder included, so the file can reach the
    // expected place only if the writer turns them back. The folder itself was created under its
    // real name above.
    if (c.backslashes) std::replace(logs_path.begin(), logs_path.end(), '/', '\\');

    AppendCrashReportsLog(Record(logs_path), "DISABLED");

    EXPECT_EQ(HistoryFiles(), std::vector<fs::path>{root_ / c.history});
    // Removing the whole tree keeps this case's file from being counted in the next one. The
    // profile folder goes with it and has to be made again.
    fs::remove_all(root_ / "Game");
    fs::create_directories(profile_);
  }
}

TEST_F(ReportHistoryTest, LineHoldsUtcTimeVersionAndText) {
  const std::string logs = (root_ / "Game" / "profile").string();
  // The precise clock, as time() reads a coarse one that can still show the last second.
  const auto seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::time_t>(ts.tv_sec);
  };
  // The two readings bracket the write, so the written second must lie between them, ends
  // included, and no fixed clock is needed.
  const std::time_t before = seconds();
  AppendCrashReportsLog(Record(logs), "Report sent: 200 (id 7)");
  const std::time_t after = seconds();

  const std::string line = ReadFile(root_ / "Game/profile/CrashReports.log");
  // Without REG_NEWLINE, ^ and $ match only at the ends of the whole text, so a second line in the
  // file would fail the match.
  const std::vector<std::string> fields = MatchFields(
      "^([0-9]{4})-([0-9]{2})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) \\(UTC\\) : "
      "Version: 1\\.1\\.0\\.42 - Report sent: 200 \\(id 7\\)\n$",
      line);
  ASSERT_EQ(fields.size(), 7u) << line;

  std::tm time{};
  // tm counts years from 1900 and months from 0, so 2024-03 is stored as 124 and 2.
  time.tm_year = std::stoi(fields[1]) - 1900;
  time.tm_mon = std::stoi(fields[2]) - 1;
  time.tm_mday = std::stoi(fields[3]);
  time.tm_hour = std::stoi(fields[4]);
  time.tm_min = std::stoi(fields[5]);
  time.tm_sec = std::stoi(fields[6]);
  const std::time_t written = timegm(&time);  // the line's time must read back as UTC
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);
}

TEST_F(ReportHistoryTest, ControlCharactersCannotStartALine) {
  const std::string logs = (root_ / "Game" / "profile").string();
  // Each control character becomes one space: the newline after "a" gives one, "\r\t" gives two
  // and the final 0x7F gives one. Server mode keeps both lines, so a count of exactly two newlines
  // shows that the embedded one started no line.
  AppendCrashReportsLog(Record(logs, "Server"), "a\n2026-01-01 00:00:00 (UTC) : forged\r\tb\x7f");
  AppendCrashReportsLog(Record(logs, "Server"), "DISABLED");
  const std::string text = ReadFile(root_ / "Game/profile/CrashReports.log");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find(" - a 2026-01-01 00:00:00 (UTC) : forged  b \n"), std::string::npos) << text;
}

// Only the exact text "Server" appends. A different case or a trailing carriage return already
// makes the mode one that replaces the file.
TEST_F(ReportHistoryTest, ServerAppendsOtherModesReplace) {
  struct Case {
    const char* mode;
    int lines_after_two_writes;
  };
  const Case cases[] = {{"Server", 2}, {"Client", 1},   {"Forgedesk", 1},
                        {"server", 1}, {"Server\r", 1}, {"<missing>", 1}};
  const std::string logs = (root_ / "Game" / "profile").string();
  const fs::path history = root_ / "Game/profile/CrashReports.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    {
      // Opening without append drops what the previous case left, and the block closes the stream
      // so that the line is in the file before the writer opens it.
      std::ofstream old(history, std::ios::binary);
      old << "older line\n";
    }
    AppendCrashReportsLog(Record(logs, c.mode), "first");
    AppendCrashReportsLog(Record(logs, c.mode), "second");

    const std::string text = ReadFile(history);
    // Appending leaves older, first and second, so 2 + 1 = 3 newlines. Replacing leaves only
    // second, so 1 + 0.
    const int older = c.lines_after_two_writes == 2 ? 1 : 0;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines_after_two_writes + older);
    EXPECT_EQ(text.find("older line") != std::string::npos, older == 1);
    EXPECT_TRUE(text.ends_with(" - second\n"));
  }
}

TEST_F(ReportHistoryTest, NothingWrittenUnlessCrashWithConsoleLogAndProfile) {
  const std::string logs = (root_ / "Game" / "profile").string();
  std::vector<ReportInputRecord> records;
  for (ReportErrorType type : {ReportErrorType::NONE, ReportErrorType::VME, ReportErrorType::ASSERT,
                               ReportErrorType::SCRIPT_LEAK}) {
    records.push_back(Record(logs));
    records.back().errorType = type;
  }
  // The name must match in full: these differ by case, a missing letter, a trailing carriage
  // return and a folder prefix.
  for (const char* near_miss : {"Console.log", "console.lo", "console.log\r", "logs/console.log"}) {
    records.push_back(Record(logs));
    records.back().attachedFiles.Clear();
    records.back().attachedFiles.Push(near_miss);
  }
  records.push_back(Record(logs));
  // An empty profile path stops the history even though the logs path is good, whereas an empty
  // logs path merely falls back to the profile.
  records.back().profilePath = StringView();

  for (const ReportInputRecord& record : records) AppendCrashReportsLog(record, "DISABLED");
  EXPECT_TRUE(HistoryFiles().empty());
}

TEST_F(ReportHistoryTest, EmptyLogsPathFallsBackToTheProfile) {
  AppendCrashReportsLog(Record(""), "DISABLED");
  EXPECT_EQ(HistoryFiles(), std::vector<fs::path>{root_ / "Game/profile/CrashReports.log"});
}

TEST_F(ReportHistoryTest, MissingFolderIsSkippedSilently) {
  AppendCrashReportsLog(Record((root_ / "Game" / "gone").string()), "DISABLED");
  // The search covers the whole tree, so this also shows that the writer did not turn to the
  // profile folder, which does exist.
  EXPECT_TRUE(HistoryFiles().empty());
}

TEST_F(ReportHistoryTest, PathWithNulTouchesNoOtherFile) {
  const fs::path victim = root_ / "Game" / "profile" / "victim";
  {
    std::ofstream file(victim, std::ios::binary);
    file << "keep me";
  }
  // A file call that takes a C string would stop at the NUL and open the victim itself. The NUL is
  // added as a one-character string because appending the literal "\0" would add nothing.
  AppendCrashReportsLog(Record(victim.string() + std::string(1, '\0') + "x"), "DISABLED");
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_TRUE(HistoryFiles().empty());
}

// The cut falls after the last slash, backslash or colon, whichever comes latest, and keeps that
// character. With none of them the whole text goes: "file.txt" becomes empty.
TEST(StripFileNameTest, CutsAfterTheLastSeparator) {
  struct Case {
    const char* path;
    const char* stripped;
  };
  const Case cases[] = {
      {"C:/Game/logs/logs_2024-03-05_14-02-09", "C:/Game/logs/"},
      {"C:/Game/logs", "C:/Game/"},
      {"C:\\Game\\logs\\x", "C:\\Game\\logs\\"},
      {"a/b\\c", "a/b\\"},
      {"a\\b/c", "a\\b/"},
      {"C:file.txt", "C:"},
      {"dir/", "dir/"},
      {"/", "/"},
      {"file.txt", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DynStringBase path(c.path);
    StripFileName(&path);
    EXPECT_EQ(path.sv(), c.stripped);
  }
}

// A copy taken before the cut must keep its full text, both when a prefix remains and when the cut
// leaves nothing.
TEST(StripFileNameTest, LeavesOtherHoldersOfTheTextAlone) {
  DynStringBase path("C:/Game/logs/x");
  const DynStringBase other = path;
  StripFileName(&path);
  EXPECT_EQ(path.sv(), "C:/Game/logs/");
  EXPECT_EQ(other.sv(), "C:/Game/logs/x");

  DynStringBase name("x");
  const DynStringBase same_name = name;
  StripFileName(&name);
  EXPECT_EQ(name.sv(), "");
  EXPECT_EQ(same_name.sv(), "x");
}

TEST(StringViewListTest, ContainsComparesLengthAndBytes) {
  GenericArray<StringView> list;
  EXPECT_FALSE(StringViewList::Contains(list, "console.log"));
  EXPECT_FALSE(StringViewList::Contains(list, ""));

  const char kBytes[] = {'a', '\0', 'b'};
  list.Push("console.log");
  list.Push("");
  // The length is given because the bytes hold a NUL. A comparison that stopped there would
  // wrongly find "a" in the list.
  list.Push(StringView(kBytes, 3));
  EXPECT_TRUE(StringViewList::Contains(list, "console.log"));
  EXPECT_TRUE(StringViewList::Contains(list, ""));
  EXPECT_TRUE(StringViewList::Contains(list, StringView(kBytes, 3)));
  EXPECT_FALSE(StringViewList::Contains(list, "a"));
  EXPECT_FALSE(StringViewList::Contains(list, "console.lo"));
  EXPECT_FALSE(StringViewList::Contains(list, "console.logs"));
}

}  // namespace
}  // namespace tsr
