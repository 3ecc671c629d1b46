#include "script/context/context_pool.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tsr {
namespace {

bool IsZero(const void* storage, uint32_t bytes) {
  const auto* byte = static_cast<const uint8_t*>(storage);
  for (uint32_t i = 0; i < bytes; ++i) {
    if (byte[i] != 0) return false;
  }
  return true;
}

TEST(ContextPoolTest, StartsContiguousWithTheEmptyTextFirst) {
  ContextPool pool(1024);
  EXPECT_TRUE(pool.IsContiguous());
  EXPECT_GE(pool.GetEnd() - pool.GetStart(), 1024);
  EXPECT_EQ(pool.GetEmptyText(), pool.GetStart());
  EXPECT_STREQ(pool.GetEmptyText(), "");
  EXPECT_EQ(pool.FindText(""), pool.GetEmptyText());
  EXPECT_EQ(pool.AddText(""), pool.GetEmptyText());
  EXPECT_EQ(pool.FindText(nullptr), nullptr);
  EXPECT_EQ(pool.AddText(nullptr), nullptr);

  EXPECT_TRUE(pool.Contains(pool.GetStart()));
  EXPECT_TRUE(pool.Contains(pool.GetEnd() - 1));
  EXPECT_FALSE(pool.Contains(pool.GetEnd()));
  EXPECT_FALSE(pool.Contains(pool.GetStart() - 1));
}

TEST(ContextPoolTest, EqualTextsShareOneCopy) {
  ContextPool pool(1024);
  std::string first = "alpha";
  std::string second = "alpha";
  const char* pooled = pool.AddText(first.c_str());
  ASSERT_NE(pooled, nullptr);
  EXPECT_NE(pooled, first.c_str());
  EXPECT_STREQ(pooled, "alpha");
  EXPECT_TRUE(pool.Contains(pooled));

  EXPECT_EQ(pool.AddText(second.c_str()), pooled);
  EXPECT_EQ(pool.FindText(second.c_str()), pooled);
  EXPECT_EQ(pool.FindText(pooled), pooled);
  // A copy the caller changes afterwards does not reach the pool.
  first[0] = 'X';
  EXPECT_STREQ(pooled, "alpha");

  EXPECT_EQ(pool.FindText("beta"), nullptr);
  const char* beta = pool.AddText("beta");
  EXPECT_NE(beta, pooled);
  EXPECT_EQ(pool.FindText("beta"), beta);
  EXPECT_EQ(pool.FindText("alph"), nullptr);
}

TEST(ContextPoolTest, AllocateGivesZeroedAlignedSeparateStorage) {
  ContextPool pool(4096);
  pool.AddText("odd");  // leaves the free room unaligned
  std::vector<std::pair<uint8_t*, uint32_t>> blocks;
  for (uint32_t bytes : {1u, 3u, 8u, 13u, 0u, 100u, 7u}) {
    SCOPED_TRACE(bytes);
    auto* storage = static_cast<uint8_t*>(pool.Allocate(bytes));
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % 8, 0u);
    EXPECT_TRUE(pool.Contains(storage));
    EXPECT_TRUE(IsZero(storage, bytes));
    std::memset(storage, static_cast<int>(blocks.size() + 1), bytes);
    blocks.emplace_back(storage, bytes);
  }
  // No allocation overlaps another or the text.
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (uint32_t b = 0; b < blocks[i].second; ++b) EXPECT_EQ(blocks[i].first[b], i + 1);
  }
  // An empty request still gets an address of its own.
  EXPECT_NE(blocks[4].first, blocks[5].first);
  EXPECT_STREQ(pool.FindText("odd"), "odd");
}

TEST(ContextPoolTest, FullBlockAddsChunksThatContainsStillKnows) {
  ContextPool pool(64);
  const char* start = pool.GetStart();
  std::vector<void*> storage;
  while (pool.IsContiguous()) storage.push_back(pool.Allocate(16));
  ASSERT_GE(storage.size(), 2u);
  EXPECT_EQ(pool.GetStart(), start);
  EXPECT_EQ(pool.GetEmptyText(), start);

  // The first allocation lies in the first block, the last one in a chunk outside it.
  EXPECT_TRUE(pool.Contains(storage.front()));
  EXPECT_TRUE(pool.Contains(storage.back()));
  EXPECT_FALSE(storage.back() >= static_cast<const void*>(pool.GetStart()) &&
               storage.back() < static_cast<const void*>(pool.GetEnd()));
  EXPECT_TRUE(IsZero(storage.back(), 16));

  // Texts added after the overflow are interned and found in their chunk.
  const char* text = pool.AddText("after the overflow");
  EXPECT_TRUE(pool.Contains(text));
  EXPECT_EQ(pool.FindText("after the overflow"), text);

  // A request larger than any chunk gets a chunk of its own; the pool keeps serving small ones.
  auto* big = static_cast<uint8_t*>(pool.Allocate(100000));
  EXPECT_TRUE(IsZero(big, 100000));
  EXPECT_TRUE(pool.Contains(big));
  EXPECT_TRUE(pool.Contains(big + 99999));
  void* small = pool.Allocate(8);
  EXPECT_TRUE(pool.Contains(small));
  EXPECT_NE(small, big);

  int on_stack = 0;
  EXPECT_FALSE(pool.Contains(&on_stack));
  std::string outside = "after the overflow";
  EXPECT_FALSE(pool.Contains(outside.c_str()));
}

}  // namespace
}  // namespace tsr
