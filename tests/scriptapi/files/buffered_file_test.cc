// The block buffer under script file handles: its reads, seeks and line reads must give exactly
// the file's bytes and positions, also across block edges, for large reads and after writes.

#include "scriptapi/files/buffered_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "support/files/temp_dir.h"
#include "system/io/disk_file_system.h"

namespace tsr {
namespace {

TEST(BufferedFileTest, ReadsSeeksAndLinesMatchTheFileAcrossBlockEdges) {
  test::TempDir dir("tsr_buffered_file");
  std::string content;
  for (uint32_t i = 0; content.size() < 200000; ++i) {
    content += std::string(i % 300, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  const std::string path = dir.Write("big.txt", content);
  DiskFileSystem disk;
  API::BufferedFile file(disk.OpenByPath(path.c_str(), kFileModeRead, 0));
  ASSERT_EQ(file.Size(), content.size());

  std::string got(100000, '\0');
  EXPECT_EQ(file.Read(got.data(), 10), 10u);
  EXPECT_EQ(file.Read(got.data() + 10, 99990), 99990u);  // past the block: read straight through
  EXPECT_EQ(got, content.substr(0, 100000));
  EXPECT_EQ(file.Position(), 100000u);

  // Seeks inside and outside the block, then a line that crosses the next block edge.
  const uint32_t edge = 100000 + 65536;
  for (uint32_t at : {100001u, 5u, edge - 3, static_cast<uint32_t>(content.size())}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(file.Seek(at, kFileSeekFromStart));
    EXPECT_EQ(file.Position(), at);
    char line[256];
    const std::string expected = content.substr(at, 255);
    const size_t feed = expected.find('\n');
    const std::string want = feed == std::string::npos ? expected : expected.substr(0, feed + 1);
    if (want.empty()) {
      EXPECT_EQ(file.ReadLine(line, 255), nullptr);
      EXPECT_TRUE(file.IsEOF());
    } else {
      ASSERT_NE(file.ReadLine(line, 255), nullptr);
      EXPECT_EQ(std::string(line), want);
    }
    EXPECT_EQ(file.Position(), at + want.size());
  }
}

TEST(BufferedFileTest, WritesLandAtTheReadersPositionAndAppendAtTheEnd) {
  test::TempDir dir("tsr_buffered_file");
  DiskFileSystem disk;
  const std::string path = dir.path() + "/w.bin";
  {
    API::BufferedFile file(disk.OpenByPath(path.c_str(), kFileModeWrite, 0));
    EXPECT_EQ(file.Write("hello", 5), 5u);
    EXPECT_EQ(file.Size(), 5u);  // the size follows the writes
    ASSERT_TRUE(file.Seek(1, kFileSeekFromStart));
    EXPECT_EQ(file.Write("EL", 2), 2u);
    EXPECT_EQ(file.Position(), 3u);
  }
  {
    API::BufferedFile file(disk.OpenByPath(path.c_str(), kFileModeAppend, 0));
    EXPECT_EQ(file.Position(), 5u);
    EXPECT_EQ(file.Write("!", 1), 1u);
    EXPECT_EQ(file.Size(), 6u);
  }
  EXPECT_EQ(test::ReadFile(path), "hELlo!");
}

}  // namespace
}  // namespace tsr
