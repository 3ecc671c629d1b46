/*
 * Checks an arena that hands out 8-byte aligned records from fixed-size chunks: a request that no
 * longer fits starts another chunk, and a reset returns to the first one so that the chunks
 * already taken are filled again.
 */
#include "system/containers/chunk_list.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsr {
namespace {

TEST(ChunkListTest, CarvesAlignedRecordsAndMovesOnWhenFull) {
  ChunkList list(64);
  auto* a = static_cast<uint8_t*>(list.Allocate(5));
  auto* b = static_cast<uint8_t*>(list.Allocate(16));
  EXPECT_EQ(list.Allocated(), 1u);
  EXPECT_EQ(b - a, 8);  // the next 8-byte aligned offset
  EXPECT_EQ(list.Used(), 24u);
  std::memset(b, 0xAB, 16);

  auto* c = static_cast<uint8_t*>(list.Allocate(48));  // 24 + 48 > 64: next chunk
  EXPECT_EQ(list.Current(), 1u);
  EXPECT_EQ(list.Allocated(), 2u);
  EXPECT_EQ(c, list.CurrentChunk());
  EXPECT_EQ(list.Allocate(65), nullptr);  // can never fit
  void* whole = list.Allocate(64);        // exactly a chunk: the third
  EXPECT_EQ(whole, list.CurrentChunk());
  EXPECT_EQ(list.Allocated(), 3u);
}

TEST(ChunkListTest, ResetReusesTheChunksTaken) {
  ChunkList list(32);
  list.Allocate(32);
  uint8_t* first = list.CurrentChunk();
  list.NextChunk();
  uint8_t* second = list.CurrentChunk();
  list.Reset();
  EXPECT_EQ(list.Allocate(8), first);
  // After the reset, moving on picks up the second chunk again; only the step past it at the end
  // has to take a third.
  list.NextChunk();
  EXPECT_EQ(list.CurrentChunk(), second);
  EXPECT_EQ(list.Allocated(), 2u);  // nothing new taken
  list.NextChunk();
  EXPECT_EQ(list.Allocated(), 3u);
}

}  // namespace
}  // namespace tsr
