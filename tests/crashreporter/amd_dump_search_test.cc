/*
 * Runs the AMD dump search on real files in temporary folders, but on a fake clock, so that waits
 * of many seconds take no real time. The search gets its time and sleep functions from the
 * fixture; each sleep moves the clock, is recorded by length, and may call a hook that drops new
 * files in the middle of a search. Results are read from three places: the names attached to the
 * report record, the files in the target folder and the captured log. Clock, sleep list and hook
 * are globals shared by the tests, so they must be reset before each search that counts sleeps or
 * measures time.
 */
#include "crashreporter/files/amd_dump_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "crashreporter/reporter_log_capture.h"
#include "platform/threads/clock.h"
#include "support/files/temp_dir.h"

namespace tsr {
namespace {

using test::ReporterLogCapture;
using test::TempDir;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

// A fake clock that only moves when the search sleeps.
constexpr uint64_t kStart = 133540000000000000ull;  // early 2024
// Counted in ticks of 100 ns, the unit of a Windows file time; 10000 of them make a millisecond.
uint64_t fake_now = kStart;
std::vector<uint32_t> fake_sleeps;
std::function<void()> on_sleep;

void FakeGetTime(uint64_t* file_time) {
  *file_time = fake_now;
}

// The clock moves before the hook runs, so a hook that asks for ElapsedMs sees the time at the end
// of this sleep.
void FakeSleep(uint32_t milliseconds) {
  fake_now += uint64_t{milliseconds} * 10000;
  fake_sleeps.push_back(milliseconds);
  if (on_sleep) on_sleep();
}

int64_t ElapsedMs() {
  return static_cast<int64_t>(fake_now - kStart) / 10000;
}

using test::ReadFile;

// Writes `name` (its own name as content) with a last-write time `ms` after the start.
void WriteAt(const std::string& folder, const std::string& name, int64_t ms) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << name;
  // Signed arithmetic, because `ms` is negative for files written before the start.
  const int64_t file_time = static_cast<int64_t>(kStart) + ms * 10000;
  const int64_t unix_ticks = file_time - static_cast<int64_t>(platform::kFileTimeUnixEpoch);
  timespec times[2];
  // Splits ticks into whole seconds and a rest in nanoseconds. For -29999 ms the rest is 10000
  // ticks, which becomes 1000000 ns, or one millisecond past the full second.
  times[0].tv_sec = times[1].tv_sec = unix_ticks / 10000000;
  times[0].tv_nsec = times[1].tv_nsec = (unix_ticks % 10000000) * 100;
  // A failed assertion leaves only this helper; the calling test is marked as failed but runs on.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class AmdSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClock();
    source_ = dir_.MakeDir("rgd");
    dir_.MakeDir("logs");
    target_ = dir_.MakeDir("logs/amd");
  }
  // A hook may capture the fixture, so it must not outlive the test that set it.
  void TearDown() override { on_sleep = nullptr; }

  static void ResetClock() {
    fake_now = kStart;
    fake_sleeps.clear();
    on_sleep = nullptr;
  }

  void Search(const std::string& source, const std::string& target) {
    FindAmdDumpFiles(source.c_str(), target.c_str(), record_, {FakeGetTime, FakeSleep});
  }
  void Search() { Search(source_, target_); }

  std::vector<std::string> Attached() const {
    std::vector<std::string> names;
    for (const StringView& name : record_.attachedFiles) names.push_back(name.str());
    return names;
  }

  // The length tells the two waits apart: 100 ms while looking for a dump, 200 ms while waiting
  // for its companion.
  static long Sleeps(uint32_t milliseconds) {
    return std::count(fake_sleeps.begin(), fake_sleeps.end(), milliseconds);
  }

  ReporterLogCapture log_;
  TempDir dir_;
  std::string source_;
  std::string target_;
  ReportInputRecord record_;
};

// Both limits are exclusive: 29999 ms to either side is taken, 30000 is not. Age is measured from
// the start of the search, not from the current poll: the file at 30000 ms is only 20 s ahead once
// 10 s have passed, and is still refused.
TEST_F(AmdSearchTest, OnlyADumpWithinThirtySecondsOfTheStartIsTaken) {
  const struct {
    int64_t ms;
    bool taken;
  } cases[] = {
      {-40000, false}, {-30000, false}, {-29999, true}, {0, true},
      {29999, true},   {30000, false},  {40000, false},
  };
  for (const auto& c : cases) {
    // The case before may have moved the clock by 10 s or more and filled the record, so every
    // case starts with a fresh clock, record and folder.
    ResetClock();
    record_ = ReportInputRecord();
    TempDir dir;
    const std::string source = dir.MakeDir("rgd");
    const std::string target = dir.MakeDir("amd");
    WriteAt(source, "x.rgd", c.ms);
    Search(source, target);
    if (c.taken) {
      EXPECT_THAT(Attached(), ElementsAre("amd/x.rgd")) << c.ms;
      EXPECT_EQ(ReadFile(target + "/x.rgd"), "x.rgd");
      // A dump that is there from the beginning still costs one sleep, since each poll sleeps
      // first and looks afterwards.
      EXPECT_EQ(Sleeps(100), 1) << c.ms;
    } else {
      EXPECT_THAT(Attached(), IsEmpty()) << c.ms;
      EXPECT_THAT(dir.List(), UnorderedElementsAre("rgd", "rgd/x.rgd", "amd")) << c.ms;
      // Polled every 100 ms until 10 s had passed; no companion wait.
      EXPECT_EQ(Sleeps(100), 100) << c.ms;
      EXPECT_EQ(fake_sleeps.size(), 100u) << c.ms;
    }
  }
}

TEST_F(AmdSearchTest, DumpWrittenWhilePollingIsFoundWithItsCompanion) {
  // The exact comparisons hold because the clock moves in whole steps: 50 sleeps of 100 ms reach
  // 5000, then three of 200 ms reach 5600. Each file appears during a sleep and is found by the
  // look that follows it.
  on_sleep = [this] {
    if (ElapsedMs() == 5000) WriteAt(source_, "x.rgd", 5000);
    // The companion follows three polls later.
    if (ElapsedMs() == 5600) WriteAt(source_, "x.txt", 5600);
  };
  Search();
  EXPECT_THAT(Attached(), ElementsAre("amd/x.rgd", "amd/x.txt"));
  EXPECT_EQ(record_.addedFileNames.Count(), 2u);
  EXPECT_EQ(Sleeps(100), 50);
  EXPECT_EQ(Sleeps(200), 3);
  EXPECT_EQ(ReadFile(target_ + "/x.txt"), "x.txt");
  EXPECT_THAT(log_.Messages(),
              ElementsAre("Looking for AMD file...", "RGD file x.rgd found (time 5000)"));
}

// Twenty polls of 200 ms give the companion 4 s. The dump is attached even though none came.
TEST_F(AmdSearchTest, CompanionWaitGivesUpAfterTwentyPolls) {
  WriteAt(source_, "x.rgd", 0);
  // A folder of the companion's name is no companion.
  ASSERT_EQ(mkdir((source_ + "/x.txt").c_str(), 0755), 0);
  Search();
  EXPECT_THAT(Attached(), ElementsAre("amd/x.rgd"));
  EXPECT_EQ(Sleeps(200), 20);
}

// The order of a listing is up to the file system, so the test reads it first and expects that
// entry, whichever it is. The later write time of b.rgd gives it no preference.
TEST_F(AmdSearchTest, FirstOfTwoFreshDumpsInListingOrderIsTaken) {
  WriteAt(source_, "a.rgd", 1000);
  WriteAt(source_, "b.rgd", 2000);
  std::string first;
  DIR* listing = opendir(source_.c_str());
  while (dirent* entry = readdir(listing)) {
    // Passes over the "." and ".." entries, which readdir returns as well.
    if (entry->d_name[0] != '.') {
      first = entry->d_name;
      break;
    }
  }
  closedir(listing);
  Search();
  EXPECT_THAT(Attached(), ElementsAre("amd/" + first));
}

TEST_F(AmdSearchTest, FolderTextIsTrimmedAndKeepsItsOwnSeparator) {
  WriteAt(source_, "x.rgd", 0);
  WriteAt(source_, "x.txt", 0);
  // Trailing spaces and tabs are cut, while the backslash stays and serves as the separator. It
  // therefore appears in the attached names, yet the files still land in the target folder.
  Search(source_ + "\\ \t", target_ + "\\  ");
  EXPECT_THAT(Attached(), ElementsAre("amd\\x.rgd", "amd\\x.txt"));
  EXPECT_EQ(ReadFile(target_ + "/x.rgd"), "x.rgd");
  EXPECT_EQ(ReadFile(target_ + "/x.txt"), "x.txt");
}

TEST_F(AmdSearchTest, SeparatorRunsCountOnceInTheAttachedName) {
  WriteAt(source_, "x.rgd", 0);
  // The attached name is the last folder plus the file name, with separators as written. If each
  // character of a run counted, the two slashes before x.rgd would use up both steps and the
  // folder name would be lost.
  CopyAmdDumpFile(record_, (dir_.path() + "//logs\\\\amd//x.rgd").c_str(),
                  (source_ + "/x.rgd").c_str());
  EXPECT_THAT(Attached(), ElementsAre("amd//x.rgd"));
}

// A failed copy of the dump doesn't end the work: the companion is still looked for and tried, and
// each failure logs its own line. The missing target folder is not created.
TEST_F(AmdSearchTest, FailedCopyIsLoggedAndNotAttached) {
  WriteAt(source_, "x.rgd", 0);
  WriteAt(source_, "x.txt", 0);
  const std::string missing = dir_.path() + "/missing";
  Search(source_, missing);
  EXPECT_THAT(Attached(), IsEmpty());
  EXPECT_THAT(log_.Messages(),
              ElementsAre("Looking for AMD file...", "RGD file x.rgd found (time 0)",
                          "Cannot copy " + source_ + "/x.rgd to " + missing + "/x.rgd",
                          "Cannot copy " + source_ + "/x.txt to " + missing + "/x.txt"));
}

TEST_F(AmdSearchTest, CopyReplacesAnOlderTarget) {
  WriteAt(source_, "x.rgd", 0);
  // The old content has 16 characters against the new 5, so a copy that failed to cut the file
  // would leave a visible tail.
  std::ofstream(target_ + "/x.rgd") << "older and longer";
  Search();
  EXPECT_EQ(ReadFile(target_ + "/x.rgd"), "x.rgd");
  // Nothing but the copy is left in the target folder.
  EXPECT_THAT(dir_.List(),
              UnorderedElementsAre("rgd", "rgd/x.rgd", "logs", "logs/amd", "logs/amd/x.rgd"))
      << "no temporary file may stay";
}

TEST_F(AmdSearchTest, NameThatWouldLeadIntoAnotherFolderIsSkipped) {
  // On Linux a backslash may be part of a name; as a separator it would climb out of both
  // folders, to dir/y.rgd and dir/logs/y.rgd.
  WriteAt(source_, "..\\y.rgd", 0);
  // Gives the climbing path a real file to hit. Were the backslash read as a separator, the copy
  // would succeed and logs/y.rgd would show up in the listing below.
  WriteAt(dir_.path(), "y.rgd", 0);
  Search();
  EXPECT_THAT(Attached(), IsEmpty());
  // A skipped name counts as nothing found, so polling goes on for the full 10 s.
  EXPECT_EQ(Sleeps(100), 100);
  EXPECT_THAT(dir_.List(),
              UnorderedElementsAre("rgd", "rgd/..\\y.rgd", "logs", "logs/amd", "y.rgd"));
}

TEST_F(AmdSearchTest, PathsLongerThanTheirBufferAreRefused) {
  // A source folder that does not fit: no search at all.
  Search(std::string(600, 'a'), target_);
  EXPECT_TRUE(fake_sleeps.empty());

  // A folder that fits, with a dump whose full path does not: found, never copied.
  std::string relative = "rgd";
  // Builds the path from short folder names, as Linux file systems limit a single name to 255
  // bytes. Each round adds 51 characters, and the last folder fills up to exactly 500. With a base
  // path of 20 characters, nine rounds reach 483, and a slash and 16 letters do the rest.
  while (dir_.path().size() + 1 + relative.size() + 51 < 500) {
    relative += "/" + std::string(50, 'd');
    dir_.MakeDir(relative);
  }
  relative += "/" + std::string(500 - dir_.path().size() - 1 - relative.size() - 1, 'e');
  dir_.MakeDir(relative);
  const std::string deep = dir_.path() + "/" + relative;
  ASSERT_EQ(deep.size(), 500u);
  const std::string name = "nnnnnnnnnnnn.rgd";  // 517 characters with the folder
  WriteAt(deep, name, 0);
  Search(deep, target_);
  EXPECT_THAT(Attached(), IsEmpty());
  // The find is logged before the full path is put together, so this line appears although no copy
  // follows.
  EXPECT_THAT(log_.Messages(), Contains("RGD file " + name + " found (time 0)"));
  EXPECT_THAT(log_.Messages(), Not(Contains(::testing::StartsWith("Cannot copy"))));
  // Without a usable path for the dump, the wait for a companion is left out too.
  EXPECT_EQ(Sleeps(200), 0);
}

}  // namespace
}  // namespace tsr
