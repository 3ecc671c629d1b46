#include "system/containers/quick_sort.h"

#include <algorithm>
#include <cstddef>

namespace tsr {
namespace {

// A function object rather than a function pointer, so each sort inlines its comparison.
struct CompareValues {
  template <typename T>
  int operator()(const T& x, const T& y) const {
    return static_cast<int>(y < x) - static_cast<int>(x < y);
  }
};

// Floats are partitioned a block at a time: each side first notes, without a branch, which of
// its next kPartitionBlock elements lie on the wrong side of the pivot, then the noted elements are
// swapped in pairs. The comparisons of random data are unpredictable, so a branch per element
// would be mispredicted half the time; here only the loop branches remain.
constexpr std::ptrdiff_t kPartitionBlock = 64;

// Plain scan from both ends over [first, last): stops at elements not strictly on their side,
// so elements equal to the pivot are swapped across and split evenly. Returns the split: before
// it nothing is above the pivot, from it nothing is below.
float* PartitionRemainder(float* first, float* last, float pivot) {
  float* a = first;
  float* b = last - 1;
  for (;;) {
    while (a <= b && *a < pivot) ++a;
    while (a <= b && pivot < *b) --b;
    if (a >= b) return a;
    std::swap(*a, *b);
    ++a;
    --b;
  }
}

float* PartitionBlocks(float* first, float* last, float pivot) {
  unsigned char left_offsets[kPartitionBlock];
  unsigned char right_offsets[kPartitionBlock];
  std::ptrdiff_t left_count = 0, left_start = 0;
  std::ptrdiff_t right_count = 0, right_start = 0;
  // Everything before `first` and from `last` on is on its side.
  while (last - first > 2 * kPartitionBlock) {
    if (left_count == 0) {
      left_start = 0;
      for (std::ptrdiff_t i = 0; i < kPartitionBlock; ++i) {
        left_offsets[left_count] = static_cast<unsigned char>(i);
        left_count += !(first[i] < pivot);
      }
    }
    if (right_count == 0) {
      right_start = 0;
      for (std::ptrdiff_t i = 0; i < kPartitionBlock; ++i) {
        right_offsets[right_count] = static_cast<unsigned char>(i);
        right_count += !(pivot < *(last - 1 - i));
      }
    }
    const std::ptrdiff_t pairs = std::min(left_count, right_count);
    for (std::ptrdiff_t k = 0; k < pairs; ++k) {
      std::swap(first[left_offsets[left_start + k]], *(last - 1 - right_offsets[right_start + k]));
    }
    left_count -= pairs;
    right_count -= pairs;
    left_start += pairs;
    right_start += pairs;
    if (left_count == 0) first += kPartitionBlock;
    if (right_count == 0) last -= kPartitionBlock;
  }
  // A block with noted elements left is scanned again with the rest: its other elements are on
  // their side already, so the plain scan passes them.
  return PartitionRemainder(first, last, pivot);
}

// Ranges up to this size are finished by selection sort.
constexpr std::ptrdiff_t kSelectionSortLimit = 8;

// Moves the largest remaining element (the first one found of equals) to the end, each round.
void SelectionSort(float* lo, float* hi) {
  for (; hi > lo; --hi) {
    float* max = lo;
    float largest = *lo;
    for (float* p = lo + 1; p <= hi; ++p) {
      if (*p > largest) {
        max = p;
        largest = *p;
      }
    }
    std::swap(*max, *hi);
  }
}

}  // namespace

void QuickSortInt32(uint32_t count, int32_t* items) {
  QuickSort(items, count, CompareValues{});
}

void SortFloats(uint32_t count, float* items) {
  // The larger side waits on the stack while the smaller goes on, so each pending range is at
  // least twice the one that follows it: 32 suffice for any 32-bit count.
  constexpr int kStackSize = 32;
  if (count < 2) return;
  std::ptrdiff_t lo_stack[kStackSize];
  std::ptrdiff_t hi_stack[kStackSize];
  int stack_size = 0;
  std::ptrdiff_t lo = 0;
  std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(count) - 1;
  for (;;) {
    const std::ptrdiff_t size = hi - lo + 1;
    if (size <= kSelectionSortLimit) {
      SelectionSort(items + lo, items + hi);
    } else {
      const std::ptrdiff_t mid = lo + size / 2;
      if (items[lo] > items[mid]) std::swap(items[lo], items[mid]);
      if (items[lo] > items[hi]) std::swap(items[lo], items[hi]);
      if (items[mid] > items[hi]) std::swap(items[mid], items[hi]);
      // The pivot waits at the start of the range (the element there is not above it) and goes
      // between the two sides once they are made.
      const float pivot = items[mid];
      std::swap(items[lo], items[mid]);
      const std::ptrdiff_t split = PartitionBlocks(items + lo + 1, items + hi + 1, pivot) - items;
      const std::ptrdiff_t pivot_at = split - 1;
      std::swap(items[lo], items[pivot_at]);
      // [lo, pivot_at) is not above the pivot, (pivot_at, hi] not below.
      const std::ptrdiff_t left_hi = pivot_at - 1;
      const std::ptrdiff_t right_lo = pivot_at + 1;
      const bool left = lo < left_hi;
      const bool right = right_lo < hi;
      if (left_hi - lo >= hi - right_lo) {
        if (left) {
          lo_stack[stack_size] = lo;
          hi_stack[stack_size] = left_hi;
          ++stack_size;
        }
        if (right) {
          lo = right_lo;
          continue;
        }
      } else {
        if (right) {
          lo_stack[stack_size] = right_lo;
          hi_stack[stack_size] = hi;
          ++stack_size;
        }
        if (left) {
          hi = left_hi;
          continue;
        }
      }
    }
    if (stack_size == 0) return;
    --stack_size;
    lo = lo_stack[stack_size];
    hi = hi_stack[stack_size];
  }
}

}  // namespace tsr
