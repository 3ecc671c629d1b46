// The state buffer's cursor: growth to powers of two, fixed buffers, and reads and comparisons
// bounded by what was written.

#include "replication/layouts/state_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsr::il {
namespace {

TEST(StateBufferTest, WritesGrowToPowersOfTwoAndFixedBuffersRefuse) {
  StateBuffer growing;
  StateBufferCursor writer(&growing, true);
  const uint8_t five[5] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(writer.WriteBytes(five, 5));
  EXPECT_EQ(growing.capacity, 8u);
  EXPECT_EQ(growing.size, 5u);
  EXPECT_FALSE(writer.Reserve(kMaxStateBufferBytes + 1));

  StateBuffer fixed(nullptr, 0, 0);
  StateBufferCursor fixed_writer(&fixed, true);
  EXPECT_FALSE(fixed_writer.WriteBytes(five, 5));
  EXPECT_EQ(fixed_writer.position(), 0u);
}

TEST(StateBufferTest, ReadsAndComparisonsSeeOnlyWrittenBytes) {
  StateBuffer buffer;
  StateBufferCursor writer(&buffer, true);
  const uint32_t values[2] = {7, 9};
  ASSERT_TRUE(writer.WriteBytes(values, 8));
  ASSERT_EQ(buffer.capacity, 8u);

  StateBufferCursor reader(&buffer, false);
  uint32_t out[3] = {};
  EXPECT_FALSE(reader.ReadBytes(out, 12));
  EXPECT_EQ(reader.position(), 0u);
  EXPECT_TRUE(reader.CompareBytes(&values[0], 4));
  EXPECT_FALSE(reader.CompareBytes(&values[0], 4));
  EXPECT_EQ(reader.position(), 8u);

  StateBufferCursor a(&buffer, false);
  StateBufferCursor b(&buffer, false);
  EXPECT_TRUE(a.ReadBytes(out, 4));
  // `a` has 4 bytes left: comparing 8 fails and moves neither.
  EXPECT_FALSE(a.CompareWith(b, 8));
  EXPECT_EQ(b.position(), 0u);
  EXPECT_FALSE(a.CompareWith(b, 4));
  EXPECT_EQ(a.position(), 8u);
  EXPECT_EQ(b.position(), 4u);
}

}  // namespace
}  // namespace tsr::il
