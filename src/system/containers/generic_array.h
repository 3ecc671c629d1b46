#pragma once
// GenericArray: the engine's growable array. Fields {items, u32 capacity, u32 count}, preceded
// by whatever state the allocation policy carries (nothing for the engine heap, the owner
// pointer for TPSAllocatorPolicy, the inline room for LocalArray).
//
// Growth on push and insert: 2c+1 once c+1 >= 4, else c+4, at least count+1, so an empty
// array runs 4, 9, 19, 39 ... Reallocation is exact and the block never shrinks on removal.
// Items may own resources: they are move-constructed into new blocks and destroyed in the
// old, so nothing leaks or is released twice.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "system/containers/array_policies.h"

namespace tsr {

template <typename T, typename Policy = AllocationPolicy>
class GenericArray : private Policy {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  static_assert(alignof(T) <= alignof(std::max_align_t), "engine heap blocks are 16-aligned");

  GenericArray() = default;
  explicit GenericArray(const Policy& policy) : Policy(policy) {}
  GenericArray(const GenericArray& other) : Policy(other.policy()) { CopyFrom(other); }
  GenericArray(GenericArray&& other) noexcept : Policy(other.policy()) { TakeFrom(other); }
  GenericArray& operator=(const GenericArray& other) {
    if (this != &other) {
      Clear();
      CopyFrom(other);
    }
    return *this;
  }
  GenericArray& operator=(GenericArray&& other) noexcept {
    if (this != &other) {
      FreeStorage();
      TakeFrom(other);
    }
    return *this;
  }
  ~GenericArray() { FreeStorage(); }

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  bool IsEmpty() const { return count_ == 0; }
  T* Data() { return items_; }
  const T* Data() const { return items_; }

  T& operator[](uint32_t index) { return items_[index]; }
  const T& operator[](uint32_t index) const { return items_[index]; }
  T& Back() { return items_[count_ - 1]; }
  const T& Back() const { return items_[count_ - 1]; }

  iterator begin() { return items_; }
  iterator end() { return items_ + count_; }
  const_iterator begin() const { return items_; }
  const_iterator end() const { return items_ + count_; }

  // Appends a copy (or the moved value) of `item`; `item` may live in this array.
  T& Push(const T& item) { return Emplace(item); }
  T& Push(T&& item) { return Emplace(std::move(item)); }

  template <typename... Args>
  T& Emplace(Args&&... args) {
    if (count_ < capacity_) {
      T* slot = ::new (static_cast<void*>(items_ + count_)) T(std::forward<Args>(args)...);
      ++count_;
      return *slot;
    }
    // Build the new item in the grown block before the old items move, so arguments that
    // refer into this array stay valid.
    uint32_t capacity = GrowPolicy::NextCapacity(capacity_, count_ + 1);
    T* block = AllocateItems(&capacity);
    ::new (static_cast<void*>(block + count_)) T(std::forward<Args>(args)...);
    Relocate(items_, count_, block);
    ReplaceBlock(block, capacity);
    return items_[count_++];
  }

  // Appends one item of all-zero bytes and returns its address, valid until the array next
  // grows. For records that are plain bytes, filled in after the push.
  T* PushZeroed() requires std::is_trivially_copyable_v<T> {
    if (count_ == capacity_) Reallocate(GrowPolicy::NextCapacity(capacity_, count_ + 1));
    T* item = items_ + count_;
    std::memset(static_cast<void*>(item), 0, sizeof(T));
    ++count_;
    return item;
  }

  // Inserts before `index` (appends when index >= count) and returns the new item's address.
  T* InsertPtrAt(uint32_t index, T item) {
    if (index >= count_) return &Push(std::move(item));
    if (count_ == capacity_) {
      // One pass into the grown block: the items before the gap, the new one, the rest.
      uint32_t capacity = GrowPolicy::NextCapacity(capacity_, count_ + 1);
      T* block = AllocateItems(&capacity);
      Relocate(items_, index, block);
      ::new (static_cast<void*>(block + index)) T(std::move(item));
      Relocate(items_ + index, count_ - index, block + index + 1);
      ReplaceBlock(block, capacity);
    } else {
      ::new (static_cast<void*>(items_ + count_)) T(std::move(items_[count_ - 1]));
      ManipulationPolicy::MoveItems(items_ + index, items_ + index + 1, count_ - 1 - index);
      items_[index] = std::move(item);
    }
    ++count_;
    return items_ + index;
  }

  // Moves the later items down by one; the block keeps its capacity.
  void RemoveAt(uint32_t index) {
    if (index >= count_) return;
    ManipulationPolicy::MoveItems(items_ + index + 1, items_ + index, count_ - 1 - index);
    --count_;
    std::destroy_at(items_ + count_);
  }

  void PopBack() {
    if (count_ > 0) std::destroy_at(items_ + --count_);
  }

  // Destroys every item; the block stays for reuse.
  void Clear() {
    std::destroy_n(items_, count_);
    count_ = 0;
  }

  // Grows to exactly `capacity` when that is more than the current capacity.
  void Reserve(uint32_t capacity) {
    if (capacity > capacity_) Reallocate(capacity);
  }

  // Grows by the growth rule until `needed` items fit.
  void Grow(uint32_t needed) {
    if (needed > capacity_) Reallocate(GrowPolicy::NextCapacity(capacity_, needed));
  }

  // Moves the items into a block of exactly `capacity` items. Items beyond a smaller capacity
  // are destroyed rather than written past the block.
  void Reallocate(uint32_t capacity) {
    if (capacity < count_) {
      std::destroy(items_ + capacity, items_ + count_);
      count_ = capacity;
    }
    if (capacity == 0) {
      ReplaceBlock(nullptr, 0);
      return;
    }
    T* block = AllocateItems(&capacity);
    Relocate(items_, count_, block);
    ReplaceBlock(block, capacity);
  }

  // Destroys the items and releases the block; nothing when there is none.
  void FreeStorage() {
    Clear();
    ReplaceBlock(nullptr, 0);
  }

 protected:
  Policy& policy() { return *this; }
  const Policy& policy() const { return *this; }

 private:
  static constexpr bool kHasInlineRoom = requires(Policy & p, T* items, uint32_t* capacity) {
    { p.TakeInlineRoom(capacity) } -> std::same_as<T*>;
    { p.ReleaseInlineRoom(items) } -> std::same_as<bool>;
  };

  // May raise *capacity when the policy hands out a larger inline room.
  T* AllocateItems(uint32_t* capacity) {
    if constexpr (kHasInlineRoom) {
      if (T* room = policy().TakeInlineRoom(capacity)) return room;
    }
    return static_cast<T*>(policy().AllocateBlock(uint64_t{*capacity} * sizeof(T)));
  }

  void FreeItems(T* items) {
    if (items == nullptr) return;
    if constexpr (kHasInlineRoom) {
      if (policy().ReleaseInlineRoom(items)) return;
    }
    policy().FreeBlock(items);
  }

  bool IsInlineRoom(const T* items) const {
    if constexpr (kHasInlineRoom) return policy().IsInlineRoom(items);
    return false;
  }

  // Moves `count` items into raw storage and destroys the sources.
  static void Relocate(T* source, uint32_t count, T* target) {
    if (count == 0) return;
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(static_cast<void*>(target), source, sizeof(T) * count);
    } else {
      std::uninitialized_move_n(source, count, target);
      std::destroy_n(source, count);
    }
  }

  // The caller has already moved the items out of (or destroyed them in) the old block.
  void ReplaceBlock(T* block, uint32_t capacity) {
    FreeItems(items_);
    items_ = block;
    capacity_ = capacity;
  }

  void CopyFrom(const GenericArray& other) {
    Reserve(other.count_);
    std::uninitialized_copy_n(other.items_, other.count_, items_);
    count_ = other.count_;
  }

  // Whether a block of `other` may be freed through this array's policy.
  bool SharesBlocksWith(const GenericArray& other) const {
    if constexpr (requires(const Policy& p) { p.SharesBlocksWith(p); }) {
      return policy().SharesBlocksWith(other.policy());
    }
    return !other.IsInlineRoom(other.items_);
  }

  // Adopts the other block outright when this array can free it; otherwise (an inline room,
  // another owner's allocator) the items move one by one.
  void TakeFrom(GenericArray& other) {
    if (other.items_ == nullptr) return;
    if (SharesBlocksWith(other)) {
      items_ = std::exchange(other.items_, nullptr);
      capacity_ = std::exchange(other.capacity_, 0);
      count_ = std::exchange(other.count_, 0);
      return;
    }
    Reserve(other.count_);
    Relocate(other.items_, other.count_, items_);
    count_ = std::exchange(other.count_, 0);
    other.ReplaceBlock(nullptr, 0);
  }

  T* items_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
};

static_assert(sizeof(GenericArray<int>) == 16);
static_assert(sizeof(GenericArray<int, TPSAllocatorPolicy<>>) == 24);

}  // namespace tsr
