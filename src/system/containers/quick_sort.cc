#include "system/containers/quick_sort.h"

namespace tsr {
namespace {

template <typename T>
int CompareValues(const T& x, const T& y) {
  if (x < y) return -1;
  if (x > y) return 1;
  return 0;
}

}  // namespace

void QuickSortInt32(uint32_t count, int32_t* items) {
  QuickSort(items, count, CompareValues<int32_t>);
}

void SortFloats(uint32_t count, float* items) {
  QuickSort(items, count, CompareValues<float>);
}

}  // namespace tsr
