#pragma once
// Policies shared by the engine's array containers: where item blocks come from, how an
// array grows, and how plain item ranges move.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "system/memory/memory.h"

namespace tsr {

// Item blocks from the engine heap.
struct AllocationPolicy {
  void* AllocateBlock(uint64_t bytes) { return MemAlloc(bytes); }
  void FreeBlock(void* block) { MemFree(block); }
};

// An allocator object that an owner may lend to the arrays it owns.
class BlockAllocator {
 public:
  virtual void* Allocate(uint64_t size, uint32_t alignment) = 0;
  virtual void Free(void* block) = 0;

 protected:
  ~BlockAllocator() = default;
};

// The smallest owner: just the optional allocator. Owners of their own kind only need a
// `BlockAllocator* GetBlockAllocator() const`.
struct AllocatorOwner {
  BlockAllocator* allocator = nullptr;
  BlockAllocator* GetBlockAllocator() const { return allocator; }
};

// Item blocks from the owner's allocator object, or from the engine heap when the owner (or
// its allocator) is absent. The owner pointer is the array's leading field. The owner must
// keep the same allocator for as long as the array holds a block.
template <typename Owner = AllocatorOwner>
struct TPSAllocatorPolicy {
  static constexpr uint32_t kBlockAlignment = 8;

  TPSAllocatorPolicy() = default;
  explicit TPSAllocatorPolicy(const Owner* owner) : owner(owner) {}

  void* AllocateBlock(uint64_t bytes) {
    BlockAllocator* allocator = Allocator();
    return allocator ? allocator->Allocate(bytes, kBlockAlignment) : MemAlloc(bytes);
  }
  void FreeBlock(void* block) {
    BlockAllocator* allocator = Allocator();
    if (allocator) {
      allocator->Free(block);
    } else {
      MemFree(block);
    }
  }
  BlockAllocator* Allocator() const { return owner ? owner->GetBlockAllocator() : nullptr; }
  bool SharesBlocksWith(const TPSAllocatorPolicy& other) const {
    return Allocator() == other.Allocator();
  }

  const Owner* owner = nullptr;
};

struct GrowPolicy {
  // Capacity after a growth step that must hold `needed` items: 2c+1 once c+1 >= 4, else c+4,
  // never below `needed`. Saturates at the u32 limit rather than wrapping.
  static constexpr uint32_t NextCapacity(uint32_t capacity, uint32_t needed) {
    uint64_t grown = capacity + 1ull >= 4 ? 2ull * capacity + 1 : capacity + 4ull;
    if (grown < needed) grown = needed;
    return grown > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(grown);
  }
};

struct ManipulationPolicy {
  // Moves `count` items between ranges that may overlap; both ranges hold live items. Plain
  // items are copied bytewise; others are move-assigned in the order that keeps an
  // overlapping source intact (first to last when moving down, last to first when moving up).
  // Vacated source items stay live (moved-from) for the caller to destroy or reuse.
  template <typename T>
  static void MoveItems(T* source, T* target, uint32_t count) {
    if (count == 0 || source == target) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memmove(static_cast<void*>(target), source, sizeof(T) * count);
    } else if (target < source) {
      for (uint32_t i = 0; i < count; ++i) target[i] = std::move(source[i]);
    } else {
      for (uint32_t i = count; i-- > 0;) target[i] = std::move(source[i]);
    }
  }
};

}  // namespace tsr
