/*
 * Checks the heap functions at their limits: sizes a test hook makes fail, a size of zero, and one
 * too large to satisfy. The hook is global, so the test that sets it removes it before allocating
 * normally again.
 */
#include "platform/process/process_heap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsr::platform {
namespace {

bool FailLargeRequests(uint64_t size) {
  return size >= 1000;
}

TEST(ProcessHeapTest, HookFailsOnlyWhatItChooses) {
  SetHeapFailureHookForTesting(FailLargeRequests);
  auto* block = static_cast<char*>(HeapAlloc(100));
  EXPECT_EQ(HeapAlloc(1000), nullptr);
  ASSERT_NE(block, nullptr);
  // Eleven bytes are the ten characters and the terminator that EXPECT_STREQ relies on.
  std::memcpy(block, "still here", 11);
  EXPECT_EQ(HeapReAlloc(block, 5000), nullptr);
  EXPECT_STREQ(block, "still here");  // a failed resize leaves the block alone
  SetHeapFailureHookForTesting(nullptr);

  block = static_cast<char*>(HeapReAlloc(block, 5000));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "still here");
  EXPECT_GE(HeapSize(block), 5000u);
  HeapFree(block);
}

TEST(ProcessHeapTest, EmptySizesStillGiveBlocks) {
  void* block = HeapAlloc(0);
  ASSERT_NE(block, nullptr);
  block = HeapReAlloc(block, 0);  // not freed, as realloc would
  ASSERT_NE(block, nullptr);
  HeapFree(block);
  HeapFree(nullptr);
  EXPECT_EQ(HeapAlloc(uint64_t{1} << 63), nullptr);
  EXPECT_TRUE(HeapValidate());
}

}  // namespace
}  // namespace tsr::platform
