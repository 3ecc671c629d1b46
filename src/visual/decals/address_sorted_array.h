#pragma once
// AddressSortedArray: a set of pointers kept in ascending address order in a GenericArray.
// Membership is a binary search, and a pointer outside the listed range is settled by two
// comparisons; insertion and removal move the tail in one block move.

#include <cstdint>
#include <functional>

#include "system/containers/generic_array.h"

namespace tsr {

template <typename T>
class AddressSortedArray {
 public:
  // Inserts `item` at its place; false (nothing changes) when it is listed already.
  bool Insert(T* item) {
    const Search found = Find(item);
    if (found.present) return false;
    items_.InsertPtrAt(found.index, item);
    return true;
  }
  // Removes `item`; false (nothing changes) when it is not listed. The capacity stays.
  bool Remove(const T* item) {
    const Search found = Find(item);
    if (!found.present) return false;
    items_.RemoveAt(found.index);
    return true;
  }
  bool Contains(const T* item) const { return Find(item).present; }
  // For an address not known to hold a T (a handle that may be stale): compares, never reads.
  bool ContainsAddress(const void* address) const { return Find(address).present; }

  uint32_t Count() const { return items_.Count(); }
  uint32_t Capacity() const { return items_.Capacity(); }
  T* operator[](uint32_t index) const { return items_[index]; }
  T* const* begin() const { return items_.begin(); }
  T* const* end() const { return items_.end(); }

 private:
  struct Search {
    bool present;
    // Where the item is, or where it would go.
    uint32_t index;
  };

  // Pointers compare as unsigned addresses; std::less gives that total order.
  static bool Less(const void* a, const void* b) { return std::less<const void*>()(a, b); }

  Search Find(const void* item) const {
    const uint32_t n = items_.Count();
    if (n == 0) return {false, 0};
    if (Less(items_[n - 1], item)) return {false, n};
    if (Less(item, items_[0])) return {false, 0};
    int32_t lo = 0;
    int32_t hi = static_cast<int32_t>(n) - 1;
    while (hi >= lo) {
      const int32_t mid = lo + (hi - lo) / 2;
      const void* at = items_[static_cast<uint32_t>(mid)];
      if (Less(item, at)) {
        hi = mid - 1;
      } else if (at == item) {
        return {true, static_cast<uint32_t>(mid)};
      } else {
        lo = mid + 1;
      }
    }
    return {false, static_cast<uint32_t>(lo)};
  }

  GenericArray<T*> items_;
};

}  // namespace tsr
