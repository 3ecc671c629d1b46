#pragma once
// Per-thread stacks of free blocks in front of the GlobalAllocator's size
// classes. A thread allocates and frees through its own stacks with no lock
// and no atomic write; only when a stack runs empty or full does it move half
// a stack from or to the class, under the class lock once for the lot.
//
// Only the process-wide allocator has these stacks: a private allocator keeps
// its exact per-call behaviour, and the stacks never outlive their allocator.
// Blocks on a stack stay counted as in use by their class (their pages keep
// them as used) until the stack hands them back: when the thread ends, when
// the thread calls Trim, or when the stack overflows.

#include <array>
#include <atomic>
#include <cstdint>

namespace tsr {

class ISmallBlockAllocator;

namespace small_block_internal {

// A free block holds the next free block in its first 8 bytes.
struct FreeBlock {
  FreeBlock* next;
};

// Bumped by ReleaseAll: every thread's stacks then point into freed pages and
// are dropped unread on the thread's next call. Never 0, which marks a
// thread that has no usable stacks.
extern std::atomic<uint32_t> g_cache_generation;

// About 2 KB of blocks per class stack, from 8 to 32 blocks. A table, so
// that the free path does not divide.
inline constexpr std::array<uint8_t, 80> kStackCapacity = [] {
  std::array<uint8_t, 80> capacity{};
  for (uint32_t i = 0; i < capacity.size(); ++i) {
    const uint32_t by_bytes = 2048 / (8 * (i + 1));
    capacity[i] = static_cast<uint8_t>(by_bytes < 8 ? 8 : by_bytes > 32 ? 32 : by_bytes);
  }
  return capacity;
}();

class ThreadCache {
 public:
  static constexpr uint32_t kClassCount = 80;

  // Blocks a class's stack holds at most.
  static constexpr uint32_t Capacity(uint32_t class_index) { return kStackCapacity[class_index]; }

  // The calling thread's stacks.
  static ThreadCache& Current() { return current_; }

  // Whether the stacks may be used without the slow path.
  bool IsCurrent() const {
    return generation_ == g_cache_generation.load(std::memory_order_relaxed);
  }

  FreeBlock* Pop(uint32_t class_index) {
    Bin& bin = bins_[class_index];
    FreeBlock* block = bin.head;
    if (block != nullptr) {
      bin.head = block->next;
      --bin.count;
    }
    return block;
  }

  // False when the stack is full.
  bool Push(uint32_t class_index, void* block) {
    Bin& bin = bins_[class_index];
    if (bin.count == Capacity(class_index)) return false;
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = bin.head;
    bin.head = freed;
    ++bin.count;
    return true;
  }

  // When Pop found nothing or the stacks are not current: refills the stack
  // from the class and returns one block.
  [[gnu::noinline]] void* AllocSlow(ISmallBlockAllocator& allocator, uint32_t class_index);
  // When Push found the stack full or the stacks are not current.
  [[gnu::noinline]] void FreeSlow(ISmallBlockAllocator& allocator, uint32_t class_index,
                                  void* block);
  // Hands every stacked block back to its class.
  void Flush(ISmallBlockAllocator& allocator);
  // Makes every thread drop its stacks unread: their pages are gone.
  static void Invalidate();

  // Run by the thread's exit: hands the blocks back and sends every later
  // call of the thread straight to the classes.
  void Retire(ISmallBlockAllocator& allocator);

 private:
  struct Bin {
    FreeBlock* head;
    uint32_t count;
  };

  // Readies the stacks for use; false once the thread has retired them.
  bool MakeCurrent();

  Bin bins_[kClassCount] = {};
  uint32_t generation_ = 0;
  bool exit_hook_armed_ = false;
  bool retired_ = false;

  // Trivially destructible and constant-initialised: reached with no guard.
  static constinit thread_local ThreadCache current_;
};

}  // namespace small_block_internal
}  // namespace tsr
