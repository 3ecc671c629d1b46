#include "platform/files/native_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tsr::platform {
namespace {

// Positioned reads give the bytes at their offset, stop at the end of the file, and leave the
// current position where it was.
TEST(NativeFileTest, ReadAtReadsAtItsOffsetAndKeepsThePosition) {
  char path[] = "/tmp/tsr_native_file_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = "0123456789";
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);

  NativeFile file;
  ASSERT_TRUE(file.Open(path, NativeFile::Mode::kRead));
  ASSERT_EQ(file.SeekFromStart(2), 2);
  const struct {
    uint64_t offset, count;
    std::string expected;
  } cases[] = {{0, 3, "012"}, {7, 3, "789"}, {8, 5, "89"}, {10, 1, ""}, {1u << 31, 4, ""}};
  for (const auto& c : cases) {
    char buffer[8] = {};
    EXPECT_EQ(file.ReadAt(c.offset, buffer, c.count), c.expected.size()) << c.offset;
    EXPECT_EQ(std::string(buffer, c.expected.size()), c.expected) << c.offset;
  }
  EXPECT_EQ(file.Position(), 2);
  char next = 0;
  EXPECT_EQ(file.Read(&next, 1), 1u);
  EXPECT_EQ(next, '2');
  file.Close();
  char unopened = 0;
  EXPECT_EQ(file.ReadAt(0, &unopened, 1), 0u);
  std::remove(path);
}

// Appending keeps the old bytes, starts at the end, and writes at the end even after a seek.
TEST(NativeFileTest, AppendWritesAtTheEnd) {
  char path[] = "/tmp/tsr_native_file_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "old", 3), 3);
  close(fd);

  NativeFile file;
  ASSERT_TRUE(file.Open(path, NativeFile::Mode::kAppend));
  EXPECT_EQ(file.Position(), 3);
  EXPECT_EQ(file.Write("ab", 2), 2u);
  EXPECT_EQ(file.SeekFromStart(0), 0);
  EXPECT_EQ(file.Write("cd", 2), 2u);
  file.Close();

  ASSERT_TRUE(file.Open(path, NativeFile::Mode::kRead));
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 7u);
  EXPECT_STREQ(buffer, "oldabcd");
  file.Close();
  std::remove(path);
}

}  // namespace
}  // namespace tsr::platform
