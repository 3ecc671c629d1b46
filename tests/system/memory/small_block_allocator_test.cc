/*
 * Exercises the small block allocator from both ends: exact placement and figures on a private
 * instance, then caching and threads on the process-wide one. The first fixture compares the
 * engine heap's block count with a baseline to see superblocks come and go, and reads page and
 * block figures through GetStats. Its expectations rest on blocks being handed out in address
 * order from a fresh page and on emptied pages being kept until Trim. The later fixture measures
 * against figures taken in SetUp, because the global allocator may already hold blocks of other
 * users.
 */
#include "system/memory/small_block_allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "system/memory/memory.h"

namespace tsr {
namespace {

constexpr uint32_t kPageSize = ISmallBlockAllocator::kPageSize;
constexpr uint32_t kHeader = ISmallBlockAllocator::kPageHeaderSize;

// Masking works only while kPageSize is a power of two and pages are aligned to it. The mask is
// widened to uintptr_t before the complement; a 32-bit complement would clear the upper half of a
// 64-bit address.
uintptr_t PageOf(const void* block) {
  return reinterpret_cast<uintptr_t>(block) & ~uintptr_t{kPageSize - 1};
}
uintptr_t OffsetInPage(const void* block) {
  return reinterpret_cast<uintptr_t>(block) - PageOf(block);
}

// A private allocator, so that other users of the global one do not move the
// figures. Superblocks show up in the engine heap's block count.
class SmallBlockAllocatorTest : public testing::Test {
 protected:
  SmallBlockStats Stats() {
    SmallBlockStats stats;
    allocator_->GetStats(&stats);
    return stats;
  }
  // Keeps the blocks in allocation order, which the placement checks and the free order of FreeAll
  // depend on.
  std::vector<void*> AllocMany(uint32_t size, size_t count) {
    std::vector<void*> blocks(count);
    for (void*& block : blocks) block = allocator_->Alloc(size);
    return blocks;
  }
  void FreeAll(const std::vector<void*>& blocks) {
    for (void* block : blocks) allocator_->Free(block);
  }
  // Counts every engine-heap block gained since the fixture was built, so it equals the number of
  // superblocks only while the test holds nothing else from that heap.
  int64_t Superblocks() const { return GetHeapBlockCount() - heap_blocks_at_start_; }

  // Must stay declared before allocator_: members are initialised in this order, and the baseline
  // has to be read before the allocator can take anything.
  const int64_t heap_blocks_at_start_ = GetHeapBlockCount();
  std::unique_ptr<ISmallBlockAllocator> allocator_ = std::make_unique<ISmallBlockAllocator>();
};

TEST_F(SmallBlockAllocatorTest, SizesMapToClasses) {
  struct Case {
    uint32_t size;
    int32_t class_size;
  };
  // Sizes round up to a multiple of 8, with 0 treated as 1: 9 becomes 16 and 100 becomes 104. Each
  // block is freed before the next case, so the figures show one block, and a class used again
  // starts at the front of its page.
  for (Case c : {Case{0, 8}, Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{100, 104}, Case{639, 640},
                 Case{640, 640}}) {
    SCOPED_TRACE(c.size);
    void* block = allocator_->Alloc(c.size);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    EXPECT_EQ(OffsetInPage(block), kHeader);
    EXPECT_EQ(Stats().bytes_in_use, static_cast<uint64_t>(c.class_size));
    EXPECT_EQ(allocator_->Free(block), c.class_size);
  }
  EXPECT_EQ(allocator_->Free(nullptr), 0);
}

TEST_F(SmallBlockAllocatorTest, PageHoldsWhatFitsAfterItsHeader) {
  struct Case {
    uint32_t size;
    size_t blocks_per_page;
  };
  for (Case c : {Case{8, 2042}, Case{640, 25}, Case{24, 680}}) {
    SCOPED_TRACE(c.size);
    const uint64_t pages_before = Stats().pages;  // earlier classes keep a page each
    // One block more than fits, so that the last one has to open a second page.
    std::vector<void*> blocks = AllocMany(c.size, c.blocks_per_page + 1);
    const uintptr_t first_page = PageOf(blocks[0]);
    for (size_t i = 0; i < c.blocks_per_page; ++i) {
      ASSERT_EQ(PageOf(blocks[i]), first_page);
      // The stride is the rounded size. For 640 the 25th block starts 24 * 640 = 15360 bytes after
      // the header, and a 26th would not fit.
      ASSERT_EQ(OffsetInPage(blocks[i]), kHeader + i * ((c.size + 7) / 8 * 8));
    }
    EXPECT_NE(PageOf(blocks.back()), first_page);
    EXPECT_EQ(OffsetInPage(blocks.back()), kHeader);
    EXPECT_EQ(Stats().pages, pages_before + 2);
    FreeAll(blocks);
  }
}

TEST_F(SmallBlockAllocatorTest, StatsAfterOneSmallBlock) {
  void* block = allocator_->Alloc(10);
  SmallBlockStats stats = Stats();
  EXPECT_EQ(stats.bytes_in_use, 16u);
  EXPECT_EQ(stats.blocks_in_use, 1u);
  EXPECT_EQ(stats.pages, 1u);
  // 16 + 16368 = 16384, one page: the untouched pages of the superblock are not counted as free
  // bytes.
  EXPECT_EQ(stats.free_bytes, 16368u);
  EXPECT_EQ(Superblocks(), 1);
  allocator_->Free(block);
}

TEST_F(SmallBlockAllocatorTest, LastPartialPageIsKeptAndReused) {
  void* a = allocator_->Alloc(32);
  void* b = allocator_->Alloc(32);
  allocator_->Free(a);
  allocator_->Free(b);  // the page is empty: kept, reset
  EXPECT_EQ(Stats().pages, 1u);
  void* c = allocator_->Alloc(32);
  EXPECT_EQ(PageOf(c), PageOf(a));
  // A last-in, first-out free list would have returned b, at kHeader + 32. Getting the first slot
  // shows that the emptied page forgot its list.
  EXPECT_EQ(OffsetInPage(c), kHeader);  // bump start, not the freed list
  void* d = allocator_->Alloc(32);
  EXPECT_EQ(OffsetInPage(d), kHeader + 32);
  allocator_->Free(c);
  allocator_->Free(d);
}

TEST_F(SmallBlockAllocatorTest, FreedBlocksAreReusedFirst) {
  std::vector<void*> blocks = AllocMany(48, 4);
  // Blocks 0 and 3 stay live, so the page never empties and is not reset; the freed blocks come
  // back in reverse order of freeing.
  allocator_->Free(blocks[1]);
  allocator_->Free(blocks[2]);
  EXPECT_EQ(allocator_->Alloc(48), blocks[2]);
  EXPECT_EQ(allocator_->Alloc(48), blocks[1]);
  // Still frees each block once, since the two allocations above returned pointers already in the
  // vector.
  FreeAll(blocks);
}

TEST_F(SmallBlockAllocatorTest, EmptySuperblockIsFreedUnlessItIsTheLastWithFreePages) {
  // 65 full pages: the 65th comes from a second superblock.
  std::vector<void*> blocks = AllocMany(640, 65 * 25);
  EXPECT_EQ(Superblocks(), 2);
  EXPECT_EQ(Stats().pages, 65u);

  FreeAll(blocks);
  // The first emptied page stays with the class; the second superblock came
  // back whole while the first had free pages, so it went.
  EXPECT_EQ(Stats().pages, 1u);
  EXPECT_EQ(Stats().blocks_in_use, 0u);
  EXPECT_EQ(Superblocks(), 1);

  // Trim also takes the page the class kept. That leaves the first superblock wholly free, and
  // Trim does not spare the last one.
  allocator_->Trim();
  EXPECT_EQ(Stats().pages, 0u);
  EXPECT_EQ(Superblocks(), 0);
}

TEST_F(SmallBlockAllocatorTest, OnlySuperblockWithFreePagesStaysUntilTrim) {
  // The first superblock holds 64 full pages of 640-byte blocks; the second
  // holds one more such page and is then filled with 8-byte blocks.
  std::vector<void*> large = AllocMany(640, 64 * 25);
  void* extra = allocator_->Alloc(640);
  // 63 pages of 2042 blocks fill what is left of the second superblock, so neither superblock has
  // a free page now.
  std::vector<void*> small = AllocMany(8, 63 * 2042);
  EXPECT_EQ(Superblocks(), 2);

  FreeAll(large);  // all 64 pages back, but it is the one superblock with free pages
  // No emptied 640-byte page is kept this time, because the page of extra already serves that
  // class. What remains is that page and the 63 small ones.
  EXPECT_EQ(Stats().pages, 1u + 63u);
  EXPECT_EQ(Superblocks(), 2);

  // Only the first superblock goes; the second still carries live blocks.
  allocator_->Trim();
  EXPECT_EQ(Superblocks(), 1);

  FreeAll(small);
  allocator_->Free(extra);
  allocator_->Trim();
  EXPECT_EQ(Superblocks(), 0);
  SmallBlockStats stats = Stats();
  EXPECT_EQ(stats.pages, 0u);
  EXPECT_EQ(stats.bytes_in_use, 0u);
  EXPECT_EQ(stats.free_bytes, 0u);
}

TEST_F(SmallBlockAllocatorTest, TrimKeepsPagesWithLiveBlocks) {
  void* kept = allocator_->Alloc(200);
  void* dropped = allocator_->Alloc(16);
  allocator_->Free(dropped);
  allocator_->Trim();
  // The 16-byte class gives up its empty page, while the page of kept, and with it the superblock,
  // has to survive.
  EXPECT_EQ(Stats().pages, 1u);
  EXPECT_EQ(Superblocks(), 1);
  std::memset(kept, 1, 200);
  allocator_->Free(kept);
}

TEST_F(SmallBlockAllocatorTest, ReleaseAllEmptiesEverything) {
  // The pointers are dropped on purpose: ReleaseAll takes the memory back without a Free for each
  // block.
  AllocMany(100, 5000);
  AllocMany(8, 10);
  EXPECT_GT(Superblocks(), 0);
  allocator_->ReleaseAll();
  SmallBlockStats stats = Stats();
  EXPECT_EQ(stats.pages, 0u);
  EXPECT_EQ(stats.blocks_in_use, 0u);
  EXPECT_EQ(Superblocks(), 0);
  // Still usable afterwards.
  allocator_->Free(allocator_->Alloc(100));
}

TEST_F(SmallBlockAllocatorTest, DestructorFreesSuperblocks) {
  AllocMany(64, 3000);
  allocator_.reset();
  // Superblocks reads only the engine heap, so it still works here; Stats would dereference the
  // null allocator_.
  EXPECT_EQ(Superblocks(), 0);
}

TEST_F(SmallBlockAllocatorTest, ThreadsShareTheAllocator) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  auto work = [this](uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::pair<uint32_t*, uint32_t>> live;
    for (int round = 0; round < kRounds; ++round) {
      // Allocates two times out of three until 300 blocks are live, and whenever there is nothing
      // to free.
      if (live.size() < 300 && (live.empty() || random() % 3 != 0)) {
        uint32_t size = 4 + random() % 637;
        auto* block = static_cast<uint32_t*>(allocator_->Alloc(size));
        // Unique across threads and rounds: seeds lie 1000003 apart and a round stays below 20000.
        const uint32_t tag = seed * 1000003u + static_cast<uint32_t>(round);
        block[0] = tag;
        // The last whole word of the request: index 159 for 640 bytes, and index 0, the same word
        // as the first, for 4 to 7 bytes.
        block[size / 4 - 1] = tag;
        live.emplace_back(block, size);
      } else {
        size_t index = random() % live.size();
        auto [block, size] = live[index];
        ASSERT_EQ(block[0], block[size / 4 - 1]);
        ASSERT_EQ(allocator_->Free(block), static_cast<int32_t>((size + 7) / 8 * 8));
        // Fills the gap with the last entry, which avoids shifting the rest; order does not matter
        // here.
        live[index] = live.back();
        live.pop_back();
      }
      // Runs at rounds 0, 5000, 10000 and 15000, while other threads may be allocating and
      // freeing.
      if (round % 5000 == 0) allocator_->Trim();
    }
    for (auto [block, size] : live) allocator_->Free(block);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i + 1);
  for (std::thread& thread : threads) thread.join();

  SmallBlockStats stats = Stats();
  EXPECT_EQ(stats.blocks_in_use, 0u);
  EXPECT_EQ(stats.bytes_in_use, 0u);
  allocator_->Trim();
  EXPECT_EQ(Stats().pages, 0u);
  EXPECT_EQ(Superblocks(), 0);
}

TEST(SpinLockTest, WordShowsTheHolder) {
  SpinLock lock;
  EXPECT_EQ(lock.word(), 0);
  lock.Lock();
  EXPECT_EQ(lock.word(), SpinLock::kWriterHolds);
  lock.Unlock();
  EXPECT_EQ(lock.word(), 0);
}

TEST(GlobalAllocatorTest, ServesBlocks) {
  ASSERT_NE(GlobalAllocator, nullptr);
  void* block = GlobalAllocator->Alloc(24);
  std::memset(block, 0x5A, 24);
  EXPECT_EQ(GlobalAllocator->Free(block), 24);
}

// The process-wide allocator keeps per-thread stacks of free blocks, which
// count as in use until they go back to the classes. Figures are compared
// with those at the start, after Trim has emptied this thread's stacks.
class GlobalAllocatorCacheTest : public testing::Test {
 protected:
  static SmallBlockStats Stats() {
    SmallBlockStats stats;
    GlobalAllocator->GetStats(&stats);
    return stats;
  }
  // Leaves pages out, since emptied pages may stay with their class until Trim; tests compare
  // those separately.
  void ExpectFiguresAsAtStart() {
    SmallBlockStats stats = Stats();
    EXPECT_EQ(stats.blocks_in_use, start_.blocks_in_use);
    EXPECT_EQ(stats.bytes_in_use, start_.bytes_in_use);
  }

  void SetUp() override {
    GlobalAllocator->Trim();
    start_ = Stats();
  }

  SmallBlockStats start_{};
};

TEST_F(GlobalAllocatorCacheTest, BlocksFreedOnOtherThreadsReturnWhenTheThreadsEnd) {
  // Each thread frees the blocks its neighbour allocated, all at once.
  constexpr int kThreads = 4;
  constexpr int kBlocks = 3000;
  struct Handover {
    std::mutex mutex;
    std::vector<uint32_t*> blocks;
  };
  // Sized once and never grown: a mutex can be neither copied nor moved, and the threads hold
  // references to the elements.
  std::vector<Handover> handovers(kThreads);
  auto work = [&](int index) {
    std::mt19937 random(static_cast<uint32_t>(index));
    Handover& mine = handovers[static_cast<size_t>(index)];
    Handover& next = handovers[static_cast<size_t>((index + 1) % kThreads)];
    for (int i = 0; i < kBlocks; ++i) {
      // Multiples of 8 from 8 to 640, so Free must return exactly the size stored in the block.
      const uint32_t size = 8 * (1 + random() % 80);
      auto* block = static_cast<uint32_t*>(GlobalAllocator->Alloc(size));
      block[0] = size;
      block[size / 4 - 1] = size;
      {
        // The scope ends before mine.mutex is taken. Holding both locks could deadlock the ring of
        // threads, each waiting for its neighbour.
        std::lock_guard<std::mutex> lock(next.mutex);
        next.blocks.push_back(block);
      }
      std::vector<uint32_t*> taken;
      {
        std::lock_guard<std::mutex> lock(mine.mutex);
        // Collects every 16th round, and in the last round too, as 2999 % 16 is 7. Swapping keeps
        // the lock short and lets the blocks be freed outside it.
        if (i % 16 == 15 || i == kBlocks - 1) taken.swap(mine.blocks);
      }
      for (uint32_t* freed : taken) {
        const uint32_t freed_size = freed[0];
        ASSERT_EQ(freed[freed_size / 4 - 1], freed_size);
        ASSERT_EQ(GlobalAllocator->Free(freed), static_cast<int32_t>(freed_size));
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
  for (std::thread& thread : threads) thread.join();
  // A neighbour may hand over blocks after this slot's last collection. All threads have been
  // joined, so no lock is needed.
  for (Handover& left : handovers) {
    for (uint32_t* block : left.blocks) GlobalAllocator->Free(block);
  }
  GlobalAllocator->Trim();  // what this thread freed last
  ExpectFiguresAsAtStart();
  EXPECT_EQ(Stats().pages, start_.pages);
}

TEST_F(GlobalAllocatorCacheTest, EndingThreadHandsItsStacksBackAndTrimFreesTheirPages) {
  std::promise<void> checked;
  std::promise<void> freed;
  std::thread thread([&] {
    // Three pages of 640-byte blocks, freed: the stack keeps a few.
    std::vector<void*> blocks(75);
    for (void*& block : blocks) block = GlobalAllocator->Alloc(640);
    for (void* block : blocks) GlobalAllocator->Free(block);
    freed.set_value();
    // Keeps the thread alive until the figures are read; its end would hand the stack back and
    // hide what is being measured.
    checked.get_future().wait();
  });
  freed.get_future().wait();
  SmallBlockStats held = Stats();
  EXPECT_GT(held.blocks_in_use, start_.blocks_in_use);  // on the thread's stack
  // Only 640-byte blocks were used, so the surplus in bytes must be a whole number of them.
  EXPECT_EQ(held.bytes_in_use - start_.bytes_in_use,
            (held.blocks_in_use - start_.blocks_in_use) * 640);
  checked.set_value();
  thread.join();

  ExpectFiguresAsAtStart();
  GlobalAllocator->Trim();
  EXPECT_EQ(Stats().pages, start_.pages);
}

TEST_F(GlobalAllocatorCacheTest, TrimHandsBackTheCallingThreadsStacks) {
  std::vector<void*> blocks(2 * 680);  // two pages of 24-byte blocks
  for (void*& block : blocks) block = GlobalAllocator->Alloc(24);
  for (void* block : blocks) EXPECT_EQ(GlobalAllocator->Free(block), 24);
  // Free already returned 24 for each block, yet some still count as in use on this thread's
  // stack.
  EXPECT_GT(Stats().blocks_in_use, start_.blocks_in_use);
  GlobalAllocator->Trim();
  ExpectFiguresAsAtStart();
  EXPECT_EQ(Stats().pages, start_.pages);
}

}  // namespace
}  // namespace tsr
