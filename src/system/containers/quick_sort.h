#pragma once
// The engine's in-place quicksort, shared by the typed sorts and the script array sort: median
// of three, selection sort for ranges of 8 or fewer, and an explicit stack of pending ranges in
// the sort's own frame (no allocation, no recursion). Not stable.
//
// `compare(x, y)` is negative when x orders before y, 0 when they tie, positive after. The
// sort tolerates an inconsistent comparison (a NaN, say): the order is then unspecified, but
// every access stays inside the range.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace tsr {

// A value the sort compares against repeatedly (the pivot, the largest so far): a copy for
// plain values, so it stays in a register, and the element itself otherwise.
template <typename T, bool kCopy = std::is_trivially_copyable_v<T> && sizeof(T) <= 16>
class PivotValue {
 public:
  explicit PivotValue(const T& value) : value_(value) {}
  const T& Get(const T* /*items*/, int64_t /*mid*/) const { return value_; }

 private:
  T value_;
};

template <typename T>
class PivotValue<T, false> {
 public:
  explicit PivotValue(const T& /*value*/) {}
  const T& Get(const T* items, int64_t mid) const { return items[mid]; }
};

template <typename T, typename Compare>
void QuickSort(T* items, uint32_t count, Compare compare) {
  // The larger side waits on the stack while the smaller goes on, so each pending range is at
  // least twice the one that follows it: 32 suffice for any 32-bit count.
  constexpr int kStackSize = 32;
  constexpr int64_t kSelectionSortLimit = 8;
  if (count < 2) return;
  int64_t lo_stack[kStackSize];
  int64_t hi_stack[kStackSize];
  int stack_size = 0;
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(count) - 1;
  auto cmp = [&](int64_t x, int64_t y) { return compare(items[x], items[y]); };
  auto swap = [&](int64_t x, int64_t y) {
    using std::swap;
    if (x != y) swap(items[x], items[y]);
  };

  for (;;) {
    const int64_t size = hi - lo + 1;
    if (size <= kSelectionSortLimit) {
      // Moves the largest remaining element to the end of the range each round.
      while (hi > lo) {
        int64_t max = lo;
        PivotValue<T> largest(items[lo]);
        for (int64_t p = lo + 1; p <= hi; ++p) {
          if (compare(items[p], largest.Get(items, max)) > 0) {
            max = p;
            largest = PivotValue<T>(items[p]);
          }
        }
        swap(max, hi);
        --hi;
      }
    } else {
      int64_t mid = lo + size / 2;
      if (cmp(lo, mid) > 0) swap(lo, mid);
      if (cmp(lo, hi) > 0) swap(lo, hi);
      if (cmp(mid, hi) > 0) swap(mid, hi);

      // The pivot stays at `mid`; when a swap moves it, `mid` follows. Its value never changes,
      // so plain values are compared against a copy the compiler can keep in a register; other
      // types (counted pointers, say) are read in place, never copied.
      PivotValue<T> pivot(items[mid]);
      auto cmp_pivot = [&](int64_t x) { return compare(items[x], pivot.Get(items, mid)); };
      int64_t a = lo;
      int64_t b = hi;
      for (;;) {
        if (mid > a) {
          do {
            ++a;
          } while (a < mid && cmp_pivot(a) <= 0);
        }
        if (mid <= a) {
          do {
            ++a;
          } while (a <= hi && cmp_pivot(a) <= 0);
        }
        do {
          --b;
        } while (b > mid && cmp_pivot(b) > 0);
        if (b < a) break;
        swap(a, b);
        if (mid == b) mid = a;
      }

      // Elements equal to the pivot are already in place: leave them out of both sides.
      ++b;
      if (mid < b) {
        do {
          --b;
        } while (b > mid && cmp_pivot(b) == 0);
      }
      if (mid >= b) {
        do {
          --b;
        } while (b > lo && cmp_pivot(b) == 0);
      }

      if (b - lo >= hi - a) {
        if (lo < b) {
          lo_stack[stack_size] = lo;
          hi_stack[stack_size] = b;
          ++stack_size;
        }
        if (a < hi) {
          lo = a;
          continue;
        }
      } else {
        if (a < hi) {
          lo_stack[stack_size] = a;
          hi_stack[stack_size] = hi;
          ++stack_size;
        }
        if (lo < b) {
          hi = b;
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

// Ascending, as signed values; a count below 2 does nothing.
void QuickSortInt32(uint32_t count, int32_t* items);
// Ascending; NaNs tie with everything, so where they end is unspecified.
void SortFloats(uint32_t count, float* items);

}  // namespace tsr
