/*
 * Checks the streams that work on memory: one writes into a MemoryBuffer and the other reads from
 * a byte range, both belonging to the caller. Closing only detaches the stream, after which it
 * transfers nothing. Both answer a seek with the position asked for, but the output stream then
 * stops at the end of its data, while the input stream keeps a position beyond it.
 */
#include "system/io/stream.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(MemoryOutputStreamTest, GrowsItsBufferByTheBufferRule) {
  MemoryBuffer buffer;
  buffer.Init(16);
  CMemoryOutputStream stream(buffer);
  const std::vector<uint8_t> bytes(10, 7);
  EXPECT_EQ(stream.Write(bytes.data(), 10), 10u);
  EXPECT_EQ(stream.Write(bytes.data(), 10), 10u);
  // The second write needs 20 bytes, more than the 16 available, and the capacity goes to 32.
  EXPECT_EQ(buffer.Capacity(), 32u);
  EXPECT_EQ(stream.Tell(), 20u);
}

TEST(MemoryOutputStreamTest, SeekClampsThePositionButAnswersTheRequest) {
  MemoryBuffer buffer;
  buffer.Init(16);
  CMemoryOutputStream stream(buffer);
  stream.Write("0123456789", 10);
  EXPECT_EQ(stream.Seek(5), 5u);
  stream.Write("xy", 2);
  // Writing "xy" at 5 replaces two bytes within the ten, so only the position moves, to 7.
  EXPECT_EQ(buffer.Size(), 10u);
  EXPECT_EQ(stream.Tell(), 7u);
  EXPECT_EQ(stream.Seek(50), 50u);
  EXPECT_EQ(stream.Tell(), 10u);
  // A position beyond 32 bits is clamped too, not cut to its low bits (which would be 5).
  stream.Seek((1ull << 32) + 5);
  EXPECT_EQ(stream.Tell(), 10u);
}

TEST(MemoryOutputStreamTest, CloseDetachesAndTheBufferKeepsItsBytes) {
  MemoryBuffer buffer;
  buffer.Init(4);
  {
    CMemoryOutputStream stream(buffer);
    stream.Write("abc", 3);
    stream.Close();
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_EQ(stream.Write("d", 1), 0u);
    EXPECT_EQ(stream.Tell(), 0u);
  }
  ASSERT_EQ(buffer.Size(), 3u);
  EXPECT_EQ(std::memcmp(buffer.Data(), "abc", 3), 0);
}

TEST(BufferInputStreamTest, ReadsAndSkipsStopAtTheEnd) {
  const char data[] = "abcdefgh";
  CBufferInputStream stream(data, 8);
  char out[8] = {};
  EXPECT_EQ(stream.Skip(5), 5u);
  EXPECT_EQ(stream.GetRemaining(), 3u);
  EXPECT_EQ(stream.Read(out, 8), 3u);
  EXPECT_EQ(std::memcmp(out, "fgh", 3), 0);
  EXPECT_EQ(stream.Read(out, 8), 0u);
  EXPECT_EQ(stream.Skip(1), 0u);
  EXPECT_EQ(stream.Tell(), 8u);
}

// A seek past the end is stored as it is; size - position must then not wrap into a huge
// remainder that lets a read copy from beyond the range.
TEST(BufferInputStreamTest, SeekPastTheEndLeavesNothingToRead) {
  const char data[] = "abcd";
  CBufferInputStream stream(data, 4);
  EXPECT_EQ(stream.Seek(100), 100u);
  EXPECT_EQ(stream.Tell(), 100u);
  EXPECT_EQ(stream.GetRemaining(), 0u);
  char out[16];
  // The filler makes a wrongly copied byte visible.
  std::memset(out, '-', sizeof(out));
  EXPECT_EQ(stream.Read(out, sizeof(out)), 0u);
  EXPECT_EQ(out[0], '-');
  EXPECT_EQ(stream.Skip(4), 0u);
  EXPECT_EQ(stream.Tell(), 100u);
  // A position past the end does no lasting harm: after going back to 2, the last two bytes can be
  // read.
  stream.Seek(2);
  EXPECT_EQ(stream.Read(out, 16), 2u);
  EXPECT_EQ(std::memcmp(out, "cd", 2), 0);
}

TEST(BufferInputStreamTest, PeekShowsWhatIsLeftInPlace) {
  const char data[] = "abcd";
  CBufferInputStream stream(data, 4);
  stream.Skip(1);
  // Peek returns a pointer into the caller's own data and leaves the position alone.
  EXPECT_EQ(stream.Peek(3), reinterpret_cast<const uint8_t*>(data + 1));
  EXPECT_EQ(stream.Tell(), 1u);
  // Only three bytes are left, and a request for more gives null instead of a shorter piece.
  EXPECT_EQ(stream.Peek(4), nullptr);
  stream.Seek(100);
  // Past the end even a request for zero bytes gives null.
  EXPECT_EQ(stream.Peek(0), nullptr);
  stream.Close();
  EXPECT_EQ(stream.Peek(0), nullptr);
}

TEST(BufferInputStreamTest, CloseClearsTheRange) {
  const char data[] = "abcd";
  CBufferInputStream stream(data, 4);
  EXPECT_TRUE(stream.IsOpen());
  stream.Close();
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(stream.GetRemaining(), 0u);
  char out[4];
  EXPECT_EQ(stream.Read(out, 4), 0u);
}

}  // namespace
}  // namespace tsr
