#pragma once
// GenericSet: a GenericArray of Pair {first, second} kept in ascending order of first, with no
// two pairs of equal first. Lookups are binary searches that answer 0xFFFFFFFF when absent,
// at once for a key below the first or above the last pair.

#include <cstdint>
#include <utility>

#include "system/containers/generic_array.h"

namespace tsr {

template <typename K, typename V>
struct Pair {
  K first;
  V second;
};

// Orders keys ascending through their operator>.
struct CompareGreater {
  template <typename K>
  static bool Greater(const K& a, const K& b) {
    return a > b;
  }
};

template <typename K, typename V, typename Compare = CompareGreater,
          typename Policy = AllocationPolicy>
class GenericSet {
 public:
  using Item = Pair<K, V>;
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;

  GenericSet() = default;
  explicit GenericSet(const Policy& policy) : items_(policy) {}

  uint32_t Count() const { return items_.Count(); }
  uint32_t Capacity() const { return items_.Capacity(); }
  bool IsEmpty() const { return items_.IsEmpty(); }
  Item& operator[](uint32_t index) { return items_[index]; }
  const Item& operator[](uint32_t index) const { return items_[index]; }
  Item* begin() { return items_.begin(); }
  Item* end() { return items_.end(); }
  const Item* begin() const { return items_.begin(); }
  const Item* end() const { return items_.end(); }

  // Position of the pair whose first is `key`, or kNotFound.
  uint32_t Find(const K& key) const {
    uint32_t count = items_.Count();
    if (count == 0 || Less(key, items_[0].first) || Less(items_[count - 1].first, key)) {
      return kNotFound;
    }
    int64_t lo = 0;
    int64_t hi = int64_t{count} - 1;
    while (lo <= hi) {
      int64_t mid = (lo + hi) / 2;
      const K& first = items_[static_cast<uint32_t>(mid)].first;
      if (Less(key, first)) {
        hi = mid - 1;
      } else if (Less(first, key)) {
        lo = mid + 1;
      } else {
        return static_cast<uint32_t>(mid);
      }
    }
    return kNotFound;
  }

  V* FindValue(const K& key) {
    uint32_t index = Find(key);
    return index == kNotFound ? nullptr : &items_[index].second;
  }

  // Where a pair with first `key` belongs: the first position whose first is not below it.
  uint32_t InsertPosition(const K& key) const {
    uint32_t lo = 0;
    uint32_t hi = items_.Count();
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      if (Less(items_[mid].first, key)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // Adds the pair at its ordered position; false (and nothing changes) when the key is there.
  bool Insert(K key, V value) {
    uint32_t position = InsertPosition(key);
    if (position < items_.Count() && !Less(key, items_[position].first)) return false;
    items_.InsertPtrAt(position, Item{std::move(key), std::move(value)});
    return true;
  }

  // For callers that found the position themselves; the order is theirs to keep.
  Item* InsertAt(uint32_t position, Item item) {
    return items_.InsertPtrAt(position, std::move(item));
  }

  void RemoveAt(uint32_t index) { items_.RemoveAt(index); }
  bool Remove(const K& key) {
    uint32_t index = Find(key);
    if (index == kNotFound) return false;
    items_.RemoveAt(index);
    return true;
  }

  void Reserve(uint32_t capacity) { items_.Reserve(capacity); }
  void Reallocate(uint32_t capacity) { items_.Reallocate(capacity); }
  void Clear() { items_.Clear(); }
  void FreeStorage() { items_.FreeStorage(); }

 private:
  static bool Less(const K& a, const K& b) { return Compare::Greater(b, a); }

  GenericArray<Item, Policy> items_;
};

}  // namespace tsr
