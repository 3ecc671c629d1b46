#include "system/containers/quick_sort.h"

namespace tsr {
namespace {

// A function object rather than a function pointer, so each sort inlines its comparison.
struct CompareValues {
  template <typename T>
  int operator()(const T& x, const T& y) const {
    return static_cast<int>(y < x) - static_cast<int>(x < y);
  }
};

}  // namespace

void QuickSortInt32(uint32_t count, int32_t* items) {
  QuickSort(items, count, CompareValues{});
}

void SortFloats(uint32_t count, float* items) {
  QuickSort(items, count, CompareValues{});
}

}  // namespace tsr
