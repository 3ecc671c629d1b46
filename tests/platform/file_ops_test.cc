/*
 * Checks path translation, file copying and folder searches, the last two on real files in a
 * temporary folder made for the test. Paths are passed with backslashes in places to show that the
 * calls translate them themselves. The search also serves the copy tests, where it counts what a
 * refused copy has left in the folder.
 */
#include "platform/files/file_ops.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/native_path.h"
#include "platform/threads/clock.h"
#include "support/files/temp_dir.h"

namespace tsr::platform {
namespace {

using ScratchFolder = test::TempDir;

using test::ReadFile;

TEST(NativePathTest, BackslashesBecomeSlashesAndANulIsRefused) {
  EXPECT_EQ(NativePath("C:\\a/b\\c"), "C:/a/b/c");
  EXPECT_EQ(NativePath(""), "");
  // The length is given, as a view made from the bare literal would end at the NUL.
  EXPECT_EQ(NativePath(std::string_view("a\0b", 3)), std::nullopt);
}

TEST(CopyFileReplacingTest, CopiesBytesModeAndTimesOverAnOldTarget) {
  ScratchFolder dir;
  const std::string source = dir.path() + "/s.bin";
  const std::string target = dir.path() + "/t.bin";
  std::ofstream(source, std::ios::binary) << std::string("a\0b", 3);
  // Longer than the 3 new bytes, so a target that was not cut to size would show leftover text.
  std::ofstream(target) << "old and longer";
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  // The second entry is the modification time; its 500 ns are 5 file-time ticks of 100 ns.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 500}};
  ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), times, 0), 0);

  ASSERT_TRUE(CopyFileReplacing(source, dir.path() + "\\t.bin"));
  EXPECT_EQ(ReadFile(target), std::string("a\0b", 3));
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(target, &info));
  EXPECT_TRUE(info.is_regular);
  // 1000000000 seconds of 10000000 ticks each give the 10000000000000000, and the 5 is the part
  // below a second.
  EXPECT_EQ(info.last_write_time, kFileTimeUnixEpoch + 10000000000000000ull + 5);
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  // The mask drops the file type bits and keeps the permissions.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(CopyFileReplacingTest, RefusesWhatIsNoPlainFileAndLeavesNothingBehind) {
  ScratchFolder dir;
  const std::string pipe = dir.path() + "/pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  std::ofstream(dir.path() + "/s") << "s";
  EXPECT_FALSE(CopyFileReplacing(dir.path(), dir.path() + "/t"));
  // A plain open of a pipe for reading waits for a writer, and none ever comes here.
  EXPECT_FALSE(CopyFileReplacing(pipe, dir.path() + "/t"));  // must not block either
  EXPECT_FALSE(CopyFileReplacing(dir.path() + "/missing", dir.path() + "/t"));
  // The target's parent folder does not exist.
  EXPECT_FALSE(CopyFileReplacing(dir.path() + "/s", dir.path() + "/no/t"));
  EXPECT_FALSE(CopyFileReplacing(dir.path() + "/s", dir.path()));  // a folder in the way
  FileSearch search;
  ASSERT_TRUE(search.Open(dir.path() + "/*"));
  FoundFile found;
  int count = 0;
  while (search.Next(&found)) {
    // The pattern * also yields the folder's own two entries, which are not counted.
    if (found.name != "." && found.name != "..") ++count;
  }
  EXPECT_EQ(count, 2) << "only the pipe and the source";
}

TEST(FileSearchTest, MatchesNamesInOneFolder) {
  ScratchFolder dir;
  std::ofstream(dir.path() + "/a.rgd") << "a";
  std::ofstream(dir.path() + "/b.txt") << "b";
  FileSearch search;
  ASSERT_TRUE(search.Open(dir.path() + "\\*.rgd"));
  FoundFile found;
  ASSERT_TRUE(search.Next(&found));
  EXPECT_EQ(found.name, "a.rgd");
  EXPECT_EQ(found.info.size, 1u);
  // The second call finds nothing, so b.txt was passed over.
  EXPECT_FALSE(search.Next(&found));
  EXPECT_FALSE(search.Open(dir.path() + "/missing/*.rgd"));
  // After a failed Open the object has no search to go on with, and Next says so.
  EXPECT_FALSE(search.Next(&found));
}

}  // namespace
}  // namespace tsr::platform
