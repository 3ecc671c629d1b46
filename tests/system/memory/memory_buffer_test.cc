/*
 * Pins down the capacity, size and ownership rules of three buffer types. MemoryBuffer grows by
 * doubling and keeps a write position apart from its content size, ByteBuffer grows to the exact
 * size asked for, and AlignedBuffer replaces its block on a resize unless the block was supplied
 * from outside. Contents are compared along with the numbers, so a growth step that loses bytes is
 * noticed too.
 */
#include "system/memory/memory_buffer.h"

#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(MemoryBufferTest, WritesGrowByDoublingOrToWhatIsNeeded) {
  MemoryBuffer buffer;
  buffer.Init(16);
  const std::vector<uint8_t> bytes(100, 0xAB);
  buffer.Write(bytes.data(), 10);
  EXPECT_EQ(buffer.Capacity(), 16u);
  buffer.Write(bytes.data(), 10);
  EXPECT_EQ(buffer.Capacity(), 32u);  // max(2 x 16, 20)
  EXPECT_EQ(buffer.Size(), 20u);

  MemoryBuffer large;
  large.Init(16);
  large.Write(bytes.data(), 100);
  EXPECT_EQ(large.Capacity(), 100u);  // max(2 x 16, 100)
  EXPECT_EQ(std::memcmp(large.Data(), bytes.data(), 100), 0);
}

TEST(MemoryBufferTest, InPlaceWriteTakesOnlyTheCommittedBytes) {
  MemoryBuffer buffer;
  buffer.Init(4);
  buffer.Write("ab", 2);
  // The 2 bytes held plus the 10 asked for need 12, more than the doubled capacity of 8, so the
  // block may move and an earlier Data() pointer must not be used afterwards.
  uint8_t* room = buffer.PrepareWrite(10);
  ASSERT_NE(room, nullptr);
  EXPECT_GE(buffer.Capacity(), 12u);
  EXPECT_EQ(buffer.Size(), 2u);  // prepared room is not content yet
  std::memcpy(room, "xyz", 3);
  buffer.CommitWrite(3);
  EXPECT_EQ(buffer.Position(), 5u);
  EXPECT_EQ(buffer.Size(), 5u);
  EXPECT_EQ(std::memcmp(buffer.Data(), "abxyz", 5), 0);
}

TEST(MemoryBufferTest, WriteAfterSeekBackOverwritesWithoutShrinking) {
  MemoryBuffer buffer;
  buffer.Init(16);
  buffer.Write("0123456789", 10);
  buffer.Seek(5);
  buffer.Write("ab", 2);
  EXPECT_EQ(buffer.Size(), 10u);
  EXPECT_EQ(buffer.Position(), 7u);
  EXPECT_EQ(std::memcmp(buffer.Data(), "01234ab789", 10), 0);
  // Seeking past the end stops at the content size of 10, so no gap of unwritten bytes can become
  // content.
  buffer.Seek(50);
  EXPECT_EQ(buffer.Position(), 10u);
}

TEST(MemoryBufferTest, ReserveGrowsOnlyWhenAsked) {
  MemoryBuffer buffer;
  buffer.Init(16);
  buffer.Reserve(8);
  EXPECT_EQ(buffer.Capacity(), 16u);
  buffer.Reserve(20);
  EXPECT_EQ(buffer.Capacity(), 32u);
  // Twice 32 is only 64, so the request itself decides.
  buffer.Reserve(100);
  EXPECT_EQ(buffer.Capacity(), 100u);
}

// The growth rule near the 32-bit limit, where a 32-bit computation would wrap and leave less
// room than the write needs.
TEST(MemoryBufferTest, GrownCapacityNeverFallsShortNearFourGiB) {
  constexpr uint64_t kGiB = 1ull << 30;
  struct Case {
    uint64_t capacity, needed, expected;
  } cases[] = {
      {16, 20, 32},
      {16, 100, 100},
      {0, 1, 1},
      {2 * kGiB, 2 * kGiB + 1, 0xFFFFFFFFu},  // doubling stops at the 32-bit limit...
      {3 * kGiB, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {3 * kGiB, 4 * kGiB + 5, 6 * kGiB},  // ...unless the content passes it anyway
      {3 * kGiB, 7 * kGiB, 7 * kGiB},
      {5 * kGiB, 5 * kGiB + 1, 10 * kGiB},
  };
  // With 3 GiB held and 4 GiB - 1 needed, doubling gives 6 GiB but is cut to 0xFFFFFFFF, which
  // still holds the content. At 4 GiB + 5 that limit would be too small, so the doubled 6 GiB
  // stands.
  for (const Case& c : cases) {
    EXPECT_EQ(MemoryBuffer::GrownCapacity(c.capacity, c.needed), c.expected)
        << c.capacity << " " << c.needed;
  }
}

TEST(MemoryBufferTest, FreeAndMoveLeaveNoSharedBlock) {
  MemoryBuffer buffer;
  buffer.Init(4);
  buffer.Write("abc", 3);
  MemoryBuffer moved = std::move(buffer);
  // The source must be left empty, otherwise both destructors would release the same block.
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 0u);
  ASSERT_EQ(moved.Size(), 3u);
  moved.Free();
  EXPECT_EQ(moved.Data(), nullptr);
  EXPECT_EQ(moved.Capacity(), 0u);
  moved.Write("z", 1);  // a freed buffer grows again from nothing
  EXPECT_EQ(moved.Size(), 1u);
}

TEST(ByteBufferTest, ResizeKeepsBytesAndGrowsExactly) {
  ByteBuffer bytes;
  bytes.Resize(4);
  std::memcpy(bytes.Data(), "abcd", 4);
  // Shrinking lowers only the size; the capacity of 4 is kept.
  bytes.Resize(2);
  EXPECT_EQ(bytes.Capacity(), 4u);
  EXPECT_EQ(bytes.Size(), 2u);
  bytes.Resize(9);
  EXPECT_EQ(bytes.Capacity(), 9u);
  EXPECT_EQ(std::memcmp(bytes.Data(), "ab", 2), 0);  // only the live size is carried over
}

TEST(ByteBufferTest, CopyOwnsItsOwnBytes) {
  ByteBuffer original;
  original.Resize(3);
  std::memcpy(original.Data(), "xyz", 3);
  ByteBuffer copy = original;
  ASSERT_NE(copy.Data(), original.Data());
  // Writing through one object shows whether the other still reads its own bytes.
  original.Data()[0] = 'X';
  EXPECT_EQ(std::memcmp(copy.Data(), "xyz", 3), 0);
  ByteBuffer moved = std::move(copy);
  EXPECT_EQ(copy.Data(), nullptr);
  EXPECT_EQ(moved.Size(), 3u);
}

TEST(AlignedBufferTest, ResizeReplacesTheBlockAndZeroLeavesNone) {
  AlignedBuffer buffer;
  void* block = buffer.Resize(100, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
  EXPECT_EQ(buffer.Size(), 100u);
  EXPECT_EQ(buffer.Alignment(), 64u);
  EXPECT_EQ(buffer.Resize(0, 16), nullptr);
  EXPECT_EQ(buffer.Block(), nullptr);
  EXPECT_EQ(buffer.Size(), 0u);
}

TEST(AlignedBufferTest, ExternalBlockIsNeverReplacedOrFreed) {
  alignas(16) uint8_t storage[32];
  {
    AlignedBuffer buffer(storage, sizeof(storage), 16);
    // A request for nothing and one for more than the 32 bytes both return the same block, so a
    // caller must read Size() to learn how much room it really has.
    EXPECT_EQ(buffer.Resize(0, 16), storage);
    EXPECT_EQ(buffer.Resize(64, 16), storage);
    EXPECT_EQ(buffer.Size(), 32u);
  }  // ASan reports a free of the stack block if the destructor released it
}

}  // namespace
}  // namespace tsr
