/*
 * Pins the layout of the command stream: how commands are placed in blocks, linked to each other
 * and read back in order. The tests write command bytes by hand through the pointer Alloc returns,
 * then walk the links with the reader. Restart begins a new evaluation over the blocks already
 * held.
 */
#include "animation/stream/anim_command_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tsr {
namespace {

// The offsets of the commands as the reader meets them, with the payload each lies in.
std::vector<const uint8_t*> ReadAll(const AnimCommandStream& stream) {
  std::vector<const uint8_t*> headers;
  AnimCommandReader reader(stream);
  while (const uint8_t* header = reader.Next()) headers.push_back(header);
  return headers;
}

// A request of 12 bytes takes 16, so the second command starts 16 bytes on and that distance is
// the first one's link. The newest command has link 1, which no multiple of 16 can equal.
TEST(AnimCommandStreamTest, CommandsAlignTo16AndLinkForward) {
  AnimCommandStream stream;
  ASSERT_TRUE(stream.Init(256));
  uint8_t* first = stream.Alloc(12);
  first[3] = BufferSave;
  uint8_t* second = stream.Alloc(12);
  second[3] = BufferUse;

  EXPECT_EQ(first, stream.FirstPayload());
  EXPECT_EQ(second - first, 16);
  EXPECT_EQ(AnimCommandStream::LinkOf(first), 16u);
  EXPECT_EQ(AnimCommandStream::LinkOf(second), 1u);
  // Linking touched only the low 24 bits of the first header.
  EXPECT_EQ(AnimCommandStream::TypeOf(first), BufferSave);
  EXPECT_EQ(ReadAll(stream), (std::vector<const uint8_t*>{first, second}));
}

TEST(AnimCommandStreamTest, FullBlockContinuesInTheReusedNextOne) {
  AnimCommandStream stream;
  ASSERT_TRUE(stream.Init(144));
  stream.Alloc(40);
  // After 40 bytes, rounded up to 48, a block of 144 has 96 left, so this command needs a second
  // block.
  stream.Alloc(144)[3] = Ik2Target;
  const uint32_t two_blocks = stream.TotalBlockBytes();
  EXPECT_EQ(two_blocks, 2u * (144 + 16));

  stream.Restart();
  uint8_t* first = stream.Alloc(40);
  first[3] = SampleAnimation;
  std::memset(first + 4, 0xAB, 4);
  uint8_t* second = stream.Alloc(144);
  // Link 0 sends the reader on to the next block.
  EXPECT_EQ(AnimCommandStream::LinkOf(first), 0u);
  EXPECT_EQ(AnimCommandStream::TypeOf(first), SampleAnimation);
  EXPECT_EQ(stream.TotalBlockBytes(), two_blocks);
  EXPECT_EQ(stream.TotalRequested(), 184u);
  EXPECT_EQ(ReadAll(stream), (std::vector<const uint8_t*>{first, second}));

  // A third evaluation reuses the blocks without touching the debug id bytes.
  stream.Restart();
  uint8_t* again = stream.Alloc(40);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again[4], 0xAB);
  EXPECT_EQ(again[7], 0xAB);
}

TEST(AnimCommandStreamTest, RefusesBlocksAndRequestsBeyondTheLargestCommand) {
  AnimCommandStream stream;
  EXPECT_FALSE(stream.Init(143));
  EXPECT_EQ(stream.Alloc(8), nullptr);
  ASSERT_TRUE(stream.Init(144));
  // 144 is both the smallest block and the largest command; a refused request leaves the stream
  // empty.
  EXPECT_EQ(stream.Alloc(145), nullptr);
  EXPECT_TRUE(stream.IsEmpty());
  EXPECT_NE(stream.Alloc(144), nullptr);
}

}  // namespace
}  // namespace tsr
