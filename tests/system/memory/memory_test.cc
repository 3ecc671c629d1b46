/*
 * Exercises the engine heap functions: counters, resizing, aligned blocks, combined statistics and
 * the handling of failed allocations. The failure tests install FailWhileCounting as a heap hook
 * so that a chosen number of allocations fail; MemAlloc or MemRealloc then goes through
 * HandleOutOfMemory, which logs, turns to the resource manager and the flushable objects, and lets
 * the call try again. Hook, failure counters, resource manager and render statistics are shared by
 * the whole process and must be reset after use. Heap counters are compared with values read at
 * the start of a test, since other blocks may be alive.
 */
#include "system/memory/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/process_heap.h"
#include "system/memory/flushable_object.h"
#include "system/memory/small_block_allocator.h"
#include "system/resources/resource_manager.h"

namespace tsr {
namespace {

size_t CountOccurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // Searching on from at + 1 also counts overlapping matches: "aa" is found twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(MemoryTest, CountersFollowAllocAndFree) {
  const int64_t blocks = GetHeapBlockCount();
  const int64_t bytes = GetHeapByteCount();
  void* block = MemAlloc(100);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GetHeapBlockCount(), blocks + 1);
  // Bytes are counted by the size the heap reports for the block, which may be more than the 100
  // asked for.
  EXPECT_EQ(GetHeapByteCount(), bytes + static_cast<int64_t>(platform::HeapSize(block)));
  EXPECT_EQ(GetAllocationCount(), GetHeapBlockCount());
  EXPECT_EQ(GetAllocatedBytes(), GetHeapByteCount());
  MemFree(block);
  MemFree(nullptr);
  MemFreeAligned(nullptr);
  EXPECT_EQ(GetHeapBlockCount(), blocks);
  EXPECT_EQ(GetHeapByteCount(), bytes);
}

TEST(MemoryTest, ReallocRules) {
  const int64_t blocks = GetHeapBlockCount();
  const int64_t bytes = GetHeapByteCount();
  auto* block = static_cast<char*>(MemRealloc(nullptr, 16));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GetHeapBlockCount(), blocks + 1);
  std::memcpy(block, "fifteen chars!", 15);

  block = static_cast<char*>(MemRealloc(block, 5000));
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "fifteen chars!");
  EXPECT_EQ(GetHeapBlockCount(), blocks + 1);
  EXPECT_EQ(GetHeapByteCount(), bytes + static_cast<int64_t>(platform::HeapSize(block)));

  // A resize to zero frees the block and returns null, so the caller must not free it again.
  EXPECT_EQ(MemRealloc(block, 0), nullptr);
  EXPECT_EQ(GetHeapBlockCount(), blocks);
  EXPECT_EQ(GetHeapByteCount(), bytes);
}

TEST(MemoryTest, ValidationSwitchKeepsCallsWorking) {
  EnableHeapValidation();
  EXPECT_TRUE(ValidateHeap());
  void* block = MemRealloc(MemAlloc(8), 64);
  MemFreeAligned(MemAllocAligned(8, 32));
  MemFree(block);
  DisableHeapValidation();
}

TEST(MemoryTest, AlignedBlocksKeepTheirOffset) {
  const int64_t blocks = GetHeapBlockCount();
  const int64_t bytes = GetHeapByteCount();
  for (uint32_t alignment = 4; alignment <= 512; alignment *= 2) {
    for (uint64_t size : {1u, 15u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "alignment " << alignment << " size " << size);
      auto* block = static_cast<uint8_t*>(MemAllocAligned(size, alignment));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
      // The byte before an aligned block holds its distance from the heap block in units of 4
      // bytes. At alignment 512 the largest distance gives 512 / 4 = 128, which fits in the byte.
      const uint8_t* start = block - 4 * block[-1];
      EXPECT_GE(block - start, 1);
      EXPECT_LE(block - start, static_cast<ptrdiff_t>(alignment));
      // The heap block ends no earlier than the aligned block does.
      EXPECT_GE(platform::HeapSize(start), static_cast<uint64_t>(block - start) + size);
      std::memset(block, 0xAB, size);
      MemFreeAligned(block);
    }
  }
  EXPECT_EQ(GetHeapBlockCount(), blocks);
  EXPECT_EQ(GetHeapByteCount(), bytes);
}

TEST(MemoryTest, AlignedBlockOnAlignedHeapBlockStartsOneAlignmentIn) {
  auto* block = static_cast<uint8_t*>(MemAllocAligned(40, 16));
  const uint8_t* start = block - 4 * block[-1];
  // The heap may return a start that is not a multiple of 16, so the exact distance is checked
  // only when it is one. A distance of zero is ruled out because the offset byte needs room in
  // front; here 16 / 4 gives the stored 4.
  if (reinterpret_cast<uintptr_t>(start) % 16 == 0) {
    EXPECT_EQ(block, start + 16);
    EXPECT_EQ(block[-1], 4);
  }
  MemFreeAligned(block);
}

TEST(MemoryTest, UnusableAlignments) {
  // A distance of 1024 would be stored as 1024 / 4 = 256, one more than a byte can hold.
  EXPECT_EQ(MemAllocAligned(8, 1024), nullptr);
  EXPECT_EQ(MemAllocAligned(8, 24), nullptr);
  for (uint32_t small : {0u, 1u, 2u}) {
    auto* block = static_cast<uint8_t*>(MemAllocAligned(8, small));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u);
    EXPECT_GE(block[-1], 1);
    MemFreeAligned(block);
  }
}

TEST(MemoryTest, StatsCombineHeapAndSmallBlocks) {
  void* small = GlobalAllocator->Alloc(10);
  void* large = MemAlloc(3000);
  MemoryStats stats;
  GetMemoryStats(&stats);
  SmallBlockStats small_stats;
  GlobalAllocator->GetStats(&small_stats);
  EXPECT_EQ(stats.small_block_bytes_in_use, small_stats.bytes_in_use);
  EXPECT_EQ(stats.small_block_free_bytes, small_stats.free_bytes);
  EXPECT_EQ(stats.small_block_blocks_in_use, small_stats.blocks_in_use);
  EXPECT_EQ(stats.small_block_pages, small_stats.pages);
  EXPECT_GE(stats.small_block_blocks_in_use, 1u);
  EXPECT_EQ(stats.heap_block_count, GetHeapBlockCount());
  EXPECT_EQ(stats.heap_byte_count, GetHeapByteCount());
  EXPECT_EQ(stats.further_count_1, 0);
  EXPECT_EQ(stats.further_count_2, 0);
  MemFree(large);
  GlobalAllocator->Free(small);
}

// Allocations fail while `g_failures_left` is above zero; with `g_failing_size` set, only
// allocations of that size do (the log's own allocations during a report then succeed).
std::atomic<int> g_failures_left{0};
std::atomic<uint64_t> g_failing_size{0};

bool FailWhileCounting(uint64_t size) {
  const uint64_t failing_size = g_failing_size.load();
  if (failing_size != 0 && size != failing_size) return false;
  int left = g_failures_left.load();
  // A failed exchange reloads left, so two threads cannot claim the same failure. After a success
  // left keeps the count from before the decrement: a counter of 2 answers true, true, then false.
  while (left > 0 && !g_failures_left.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0;
}

// Notes what the out-of-memory handler asks for. ReleaseUnused answers with a figure chosen by the
// test and ReleaseMemory reports nothing released, so a test can steer whether the second call is
// made.
class RecordingResourceManager : public ResourceManager {
 public:
  int64_t ReleaseUnused(int32_t limit) override {
    unused_limits.push_back(limit);
    return unused_result;
  }
  int64_t ReleaseMemory(int64_t requested) override {
    memory_requests.push_back(requested);
    return 0;
  }

  int64_t unused_result = 0;
  std::vector<int32_t> unused_limits;
  std::vector<int64_t> memory_requests;
};

class RecordingFlushable : public FlushableObject {
 public:
  void Flush(uint32_t level) override { levels.push_back(level); }
  std::vector<uint32_t> levels;
};

class OutOfMemoryTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetHeapFailureHookForTesting(FailWhileCounting); }
  // Undoes the global changes even when a fatal assertion ends the test body early.
  void TearDown() override {
    platform::SetHeapFailureHookForTesting(nullptr);
    g_failures_left = 0;
    g_failing_size = 0;
    SetResourceManager(nullptr);
  }
};

TEST_F(OutOfMemoryTest, AllocRetriesAfterTheReport) {
  g_failing_size = 123;
  // Two failures mean two reports before the third attempt succeeds, hence the counts of 2 below.
  g_failures_left = 2;
  testing::internal::CaptureStderr();
  void* block = MemAlloc(123);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_NE(block, nullptr);
  MemFree(block);
  EXPECT_EQ(CountOccurrences(log,
                             "MEMORY    (E): src/system/memory.cc(545) Out of memory when "
                             "requested 123 Type: General  \n"),
            2u);
  EXPECT_EQ(CountOccurrences(log, "  Free sysMem    "), 2u);
  EXPECT_EQ(CountOccurrences(log, "  Particles      "), 2u);
}

TEST_F(OutOfMemoryTest, ReallocRetriesWithTheOldBlock) {
  auto* block = static_cast<char*>(MemAlloc(8));
  std::memcpy(block, "kept", 5);
  // Only the 4096-byte request fails, so the report can allocate while the old block is still in
  // use; its text must survive the retry.
  g_failing_size = 4096;
  g_failures_left = 1;
  testing::internal::CaptureStderr();
  block = static_cast<char*>(MemRealloc(block, 4096));
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "kept");
  EXPECT_EQ(CountOccurrences(log, "src/system/memory.cc(628) Out of memory when requested 4096"),
            1u);
  MemFree(block);
}

TEST_F(OutOfMemoryTest, ReportLinesFollowTheKind) {
  struct Case {
    uint32_t kind;
    const char* type;
    bool free_memory_line;
  };
  const Case cases[] = {
      {kOutOfMemoryGeneral, "Type: General  \n", true},
      {kOutOfMemoryVideo, "Type:  Video \n", false},
      {kOutOfMemoryPhysical, "Type:   Physical\n", false},
      {kOutOfMemoryVideo | kOutOfMemoryPhysical, "Type:  Video Physical\n", false},
  };
  GetRenderStatistics().particles = 5 * 1024;
  // Kbytes are rounded down: 4095 / 1024 prints as 3.
  GetRenderStatistics().total_indices = 3 * 1024 + 1023;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(HandleOutOfMemory("file.cc", 7, c.kind, 99));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(std::string("file.cc(7) Out of memory when requested 99 ") + c.type),
              std::string::npos);
    EXPECT_EQ(log.find("Free sysMem") != std::string::npos, c.free_memory_line);
    EXPECT_NE(log.find("MEMORY    (E):   Particles             5 Kbytes\n"), std::string::npos);
    EXPECT_NE(log.find("  TotalIndices          3 Kbytes\n"), std::string::npos);
    EXPECT_EQ(CountOccurrences(log, " Kbytes\n"), c.free_memory_line ? 12u : 11u);
  }
  GetRenderStatistics().particles = 0;
  GetRenderStatistics().total_indices = 0;
}

TEST_F(OutOfMemoryTest, ResourceManagerIsAskedForMoreWhenUnusedIsNotEnough) {
  RecordingResourceManager manager;
  SetResourceManager(&manager);
  testing::internal::CaptureStderr();
  manager.unused_result = 100;
  HandleOutOfMemory("f", 1, kOutOfMemoryVideo, 100);
  // One byte short of the request is enough to bring in ReleaseMemory, which is asked for the full
  // 100 and not for the missing 1.
  manager.unused_result = 99;
  HandleOutOfMemory("f", 1, kOutOfMemoryVideo, 100);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(manager.unused_limits, (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(manager.memory_requests, (std::vector<int64_t>{100}));
}

TEST_F(OutOfMemoryTest, OnlyTheMainThreadFlushes) {
  RecordingFlushable flushable;
  FlushableObject::Register(&flushable);
  testing::internal::CaptureStderr();
  // The join ends the other thread before levels is read, so an empty list shows that its handler
  // skipped the flush.
  std::thread([] { HandleOutOfMemory("f", 1, kOutOfMemoryVideo, 1); }).join();
  EXPECT_TRUE(flushable.levels.empty());
  HandleOutOfMemory("f", 1, kOutOfMemoryVideo, 1);
  testing::internal::GetCapturedStderr();
  FlushableObject::Unregister(&flushable);
  EXPECT_EQ(flushable.levels, (std::vector<uint32_t>{0}));
}

// Allocates inside its Flush while allocations fail, so each handler re-enters
// the next one until the depth limit refuses.
class ReenteringFlushable : public FlushableObject {
 public:
  void Flush(uint32_t level) override {
    deepest_level = std::max(deepest_level, level);
    // Each failing MemAlloc enters the handler again and flushes one level deeper. At level 98 the
    // refusing handler makes MemAlloc return null; clearing the failure count there lets the 99
    // waiting allocations succeed as the calls unwind.
    void* block = MemAlloc(8);
    if (block == nullptr && refused_at_level < 0) {
      refused_at_level = static_cast<int>(level);
      g_failures_left = 0;  // let every waiting allocation succeed now
    }
    MemFree(block);
  }

  uint32_t deepest_level = 0;
  int refused_at_level = -1;
};

TEST_F(OutOfMemoryTest, HundredthNestedHandlerRefusesWithoutLogging) {
  ReenteringFlushable flushable;
  FlushableObject::Register(&flushable);
  // Far more failures than the nesting can use up, and with g_failing_size at 0 they hit every
  // size.
  g_failures_left = 1 << 30;
  testing::internal::CaptureStderr();
  void* block = MemAlloc(32);
  std::string log = testing::internal::GetCapturedStderr();
  FlushableObject::Unregister(&flushable);

  EXPECT_NE(block, nullptr);
  MemFree(block);
  // Handlers 1 to 99 flush with levels 0 to 98; the 100th answers false.
  EXPECT_EQ(flushable.refused_at_level, 98);
  EXPECT_EQ(flushable.deepest_level, 98u);
  EXPECT_EQ(CountOccurrences(log, "Out of memory when requested"), 99u);

  // Every level was given back on the way out.
  testing::internal::CaptureStderr();
  // A depth count still standing at 99 would make this call the hundredth and have it answer
  // false.
  EXPECT_TRUE(HandleOutOfMemory("f", 1, kOutOfMemoryVideo, 1));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Out of memory"), std::string::npos);
}

// Nothing is released, so each round of the report waits 5 ms.
void FailForever() {
  // Static, because the allocation that follows still uses the manager after this function has
  // returned.
  static RecordingResourceManager manager;
  SetResourceManager(&manager);
  platform::SetHeapFailureHookForTesting(FailWhileCounting);
  g_failures_left = 1 << 30;
}

TEST_F(OutOfMemoryTest, FailureThatLastsEndsTheProcessAfterFiveSeconds) {
  // In this style the child process runs the test binary afresh instead of only forking, so
  // threads started by earlier tests cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        FailForever();
        MemAlloc(64);
      },
      testing::ExitedWithCode(kOutOfMemoryExitStatus),
      "memory.cc.545. Out of memory when requested 64");
  // At 5 ms a round, 5000 ms are about 1000 retries. Only a lower bound is checked, as starting
  // the child adds time of its own.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));

  // A resize does not retry forever either.
  start = std::chrono::steady_clock::now();
  // The 8-byte block is allocated before failures are switched on, so the resize is the call that
  // runs out of memory. The dots in the pattern match any character, here the parentheses of the
  // log line.
  EXPECT_EXIT(
      {
        void* block = MemAlloc(8);
        FailForever();
        MemRealloc(block, 4096);
      },
      testing::ExitedWithCode(kOutOfMemoryExitStatus),
      "memory.cc.628. Out of memory when requested 4096");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
}

}  // namespace
}  // namespace tsr
