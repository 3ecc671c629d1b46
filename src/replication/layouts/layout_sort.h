#pragma once
// The in-place sort composed layouts order their RPC lists with. The order of entries with
// equal keys decides RPC indices, which peers address RPCs by, so every peer must sort the same
// way: quicksort with an explicit stack, median of three (first, middle, last), partitioning
// around the middle value, the larger part pushed and the smaller processed first, and parts of
// at most 8 entries finished by selection sort (largest to the end).

#include <cstdint>
#include <utility>

namespace tsr::il {

inline constexpr int64_t kSelectionSortSize = 8;

template <class T, class Less>
void SelectionSort(T* items, int64_t lo, int64_t hi, Less less) {
  for (int64_t end = hi; end > lo; --end) {
    int64_t largest = lo;
    for (int64_t i = lo + 1; i <= end; ++i) {
      if (less(items[largest], items[i])) largest = i;
    }
    if (largest != end) std::swap(items[largest], items[end]);
  }
}

template <class T, class Less>
void LayoutQuickSort(T* items, int64_t count, Less less) {
  if (count < 2) return;
  struct Part {
    int64_t lo, hi;
  };
  // The smaller part is processed first, so the stack holds at most log2(count) parts.
  Part stack[64];
  int top = 0;
  int64_t lo = 0;
  int64_t hi = count - 1;
  for (;;) {
    if (hi - lo + 1 <= kSelectionSortSize) {
      SelectionSort(items, lo, hi, less);
      if (top == 0) return;
      --top;
      lo = stack[top].lo;
      hi = stack[top].hi;
      continue;
    }
    const int64_t mid = lo + (hi - lo) / 2;
    if (less(items[mid], items[lo])) std::swap(items[mid], items[lo]);
    if (less(items[hi], items[lo])) std::swap(items[hi], items[lo]);
    if (less(items[hi], items[mid])) std::swap(items[hi], items[mid]);
    const T pivot = items[mid];
    int64_t i = lo;
    int64_t j = hi;
    while (i <= j) {
      while (less(items[i], pivot)) ++i;
      while (less(pivot, items[j])) --j;
      if (i <= j) {
        if (i != j) std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    }
    // Parts [lo, j] and [i, hi].
    Part left{lo, j};
    Part right{i, hi};
    if (left.hi - left.lo > right.hi - right.lo) std::swap(left, right);
    // `right` is now the larger part.
    if (right.hi > right.lo) stack[top++] = right;
    if (left.hi > left.lo) {
      lo = left.lo;
      hi = left.hi;
    } else {
      if (top == 0) return;
      --top;
      lo = stack[top].lo;
      hi = stack[top].hi;
    }
  }
}

}  // namespace tsr::il
