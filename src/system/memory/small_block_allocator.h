#pragma once
// The small-block allocator: blocks of 1 to 640 bytes in 80 size classes of
// 8-byte steps, cut from 16 KB pages that come from superblocks of 64 pages
// on the engine heap. A block finds its page by masking its address. The
// process-wide object puts a per-thread stack of free blocks in front of each
// class (system/small_block_cache.h).

#include <atomic>
#include <cstdint>

#include "system/threads/spin_lock.h"

namespace tsr {

// Figures of GetStats, in this order.
// For the process-wide allocator, blocks on threads' stacks count as in use.
struct SmallBlockStats {
  uint64_t bytes_in_use;
  uint64_t free_bytes;  // unused room in the pages the classes hold
  uint64_t blocks_in_use;
  uint64_t pages;
};

class SmallBlockAllocator {
 public:
  virtual ~SmallBlockAllocator() = default;

  // A block of `size` (1 to 640) bytes rounded up to a multiple of 8, 8-byte aligned.
  virtual void* Alloc(uint32_t size) = 0;
  // Frees a block of this allocator's Alloc; returns the block's class size.
  virtual int32_t Free(void* block) = 0;
  // Frees every superblock and empties every class: blocks still held are gone.
  // Every thread's stack of the process-wide allocator is dropped.
  virtual void ReleaseAll() = 0;
  // Sums the class counters without locks: the figures may be a moment old.
  virtual void GetStats(SmallBlockStats* stats) = 0;
  // Gives empty pages back to their superblocks and frees empty superblocks.
  // The calling thread's stacks go back to the classes first; other threads'
  // stacks keep their blocks, and the pages that hold them.
  virtual void Trim() = 0;
};

namespace small_block_internal {
struct FreeBlock;
struct Page;
struct Superblock;
class ThreadCache;
}  // namespace small_block_internal

class ISmallBlockAllocator final : public SmallBlockAllocator {
 public:
  static constexpr uint32_t kClassCount = 80;
  static constexpr uint32_t kMaxBlockSize = 8 * kClassCount;
  static constexpr uint32_t kPageSize = 16384;
  static constexpr uint32_t kPageHeaderSize = 48;
  static constexpr uint32_t kPagesPerSuperblock = 64;
  // One page more than the pages, less a byte: room to align 64 pages.
  static constexpr uint64_t kSuperblockBytes = (kPagesPerSuperblock + 1) * kPageSize - 1;

  // Constant: the process-wide object is ready before any static initialiser runs.
  constexpr ISmallBlockAllocator() {
    for (uint32_t i = 0; i < kClassCount; ++i) classes_[i].Init(i);
  }
  ~ISmallBlockAllocator() override;

  void* Alloc(uint32_t size) override;
  int32_t Free(void* block) override;
  void ReleaseAll() override;
  void GetStats(SmallBlockStats* stats) override;
  void Trim() override;

 private:
  friend class small_block_internal::ThreadCache;
  using FreeBlock = small_block_internal::FreeBlock;
  using Page = small_block_internal::Page;
  using Superblock = small_block_internal::Superblock;

  // Class i serves blocks of 8 * (i + 1) bytes. Its own cache line, so that
  // threads using different sizes do not slow each other down.
  struct alignas(64) SmallBlockClass {
    constexpr void Init(uint32_t index) {
      block_size = static_cast<uint16_t>(8 * (index + 1));
      blocks_per_page = static_cast<uint16_t>((kPageSize - kPageHeaderSize) / block_size);
    }

    SpinLock lock;
    uint16_t block_size = 0;
    uint16_t blocks_per_page = 0;
    // Changed under the lock, read by GetStats without it.
    std::atomic<uint32_t> blocks_in_use{0};
    std::atomic<uint32_t> bytes_in_use{0};
    std::atomic<uint32_t> pages{0};
    Page* partial_pages = nullptr;  // at least one free block
    Page* full_pages = nullptr;
  };

  bool UsesThreadCache() const;
  // Out of line, so that the stacked fast paths stay small.
  [[gnu::noinline]] void* AllocFromClass(uint32_t class_index);
  [[gnu::noinline]] void FreeToClass(uint32_t class_index, void* block);
  // `count` blocks linked through their first 8 bytes, under one lock.
  FreeBlock* TakeBlocks(uint32_t class_index, uint32_t count);
  void GiveBlocks(uint32_t class_index, FreeBlock* blocks, uint32_t count);
  // Under the class lock: one block off the class's pages, and one back.
  void* PopBlock(uint32_t class_index);
  Page* PushBlock(SmallBlockClass& size_class, void* block);
  [[gnu::noinline]] Page* AddPartialPage(uint32_t class_index);
  Page* TakePage(uint32_t class_index);
  Superblock* AllocSuperblock();
  void ReleasePage(Page* page);
  void ReleasePageLocked(Page* page);
  void FreeSuperblock(Superblock* superblock);

  uint32_t free_superblock_count_ = 0;
  Superblock* free_superblocks_ = nullptr;  // superblocks with free pages
  uint32_t full_superblock_count_ = 0;
  Superblock* full_superblocks_ = nullptr;
  SpinLock pool_lock_;  // both lists and every superblock's free pages
  SmallBlockClass classes_[kClassCount];
};

// The process-wide allocator, a static object that exists from the start.
extern ISmallBlockAllocator* const GlobalAllocator;

}  // namespace tsr
