#include "system/memory/internal/small_block_cache.h"

#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace small_block_internal {

// Read on every call of every thread, written only by ReleaseAll: its own
// cache line so that nothing else written nearby evicts it.
alignas(64) constinit std::atomic<uint32_t> g_cache_generation{1};

constinit thread_local ThreadCache ThreadCache::current_;

namespace {

// Hands the thread's blocks back when the thread ends. Kept apart from the
// stacks, whose access must not go through a thread-local guard.
struct ExitHook {
  ~ExitHook() {
    if (armed) ThreadCache::Current().Retire(*GlobalAllocator);
  }
  bool armed = false;
};

thread_local ExitHook t_exit_hook;

}  // namespace

bool ThreadCache::MakeCurrent() {
  if (retired_) return false;
  const uint32_t generation = g_cache_generation.load(std::memory_order_relaxed);
  if (generation_ == generation) return true;
  if (!exit_hook_armed_) {
    t_exit_hook.armed = true;  // the first use registers its destructor
    exit_hook_armed_ = true;
  }
  // Either the first use, or ReleaseAll freed the pages the stacks point into.
  for (Bin& bin : bins_) bin = Bin{};
  generation_ = generation;
  return true;
}

void* ThreadCache::AllocSlow(ISmallBlockAllocator& allocator, uint32_t class_index) {
  if (!MakeCurrent()) return allocator.AllocFromClass(class_index);
  if (FreeBlock* block = Pop(class_index)) return block;
  // Half a stack: the rest leaves room for the frees that usually follow.
  const uint32_t count = Capacity(class_index) / 2;
  Bin& bin = bins_[class_index];
  bin.head = allocator.TakeBlocks(class_index, count);
  bin.count = count;
  return Pop(class_index);
}

void ThreadCache::FreeSlow(ISmallBlockAllocator& allocator, uint32_t class_index, void* block) {
  if (!MakeCurrent()) {
    allocator.FreeToClass(class_index, block);
    return;
  }
  if (Push(class_index, block)) return;
  // Full: the older half goes back to the class, the recent half stays warm.
  Bin& bin = bins_[class_index];
  const uint32_t keep = bin.count / 2;
  FreeBlock* last_kept = bin.head;
  for (uint32_t i = 1; i < keep; ++i) last_kept = last_kept->next;
  FreeBlock* handed_back = last_kept->next;
  last_kept->next = nullptr;
  allocator.GiveBlocks(class_index, handed_back, bin.count - keep);
  bin.count = keep;
  Push(class_index, block);
}

void ThreadCache::Flush(ISmallBlockAllocator& allocator) {
  if (!IsCurrent()) return;  // nothing stacked, or the blocks are gone
  for (uint32_t i = 0; i < kClassCount; ++i) {
    Bin& bin = bins_[i];
    if (bin.count != 0) allocator.GiveBlocks(i, bin.head, bin.count);
    bin = Bin{};
  }
}

void ThreadCache::Invalidate() {
  uint32_t next = g_cache_generation.load(std::memory_order_relaxed) + 1;
  if (next == 0) next = 1;
  g_cache_generation.store(next, std::memory_order_relaxed);
}

void ThreadCache::Retire(ISmallBlockAllocator& allocator) {
  Flush(allocator);
  retired_ = true;
  generation_ = 0;
}

}  // namespace small_block_internal
}  // namespace tsr
