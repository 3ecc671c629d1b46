/*
 * Tests QuickSort, QuickSortInt32 and SortFloats by comparing their results with std::sort over
 * input shapes that strain a quicksort: sorted, reversed, all equal, few distinct values and
 * rise-then-fall. Further tests count comparisons to pin down where selection sort takes over, put
 * guard values around a range containing NaNs, and sort counted pointers to see that no reference
 * is gained or lost.
 */
#include "system/containers/quick_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "container_test_items.h"

namespace tsr {
namespace {

// Each draw is reduced to 0..distinct - 1 and then lowered by distinct / 2, so negatives occur:
// distinct 3 gives -1, 0 and 1. Values may repeat. The same seed gives the same sequence, so a
// failure can be repeated.
std::vector<int32_t> Shuffled(uint32_t count, int32_t distinct, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int32_t> values(count);
  for (auto& value : values) {
    value = static_cast<int32_t>(random() % static_cast<uint32_t>(distinct)) - distinct / 2;
  }
  return values;
}

std::vector<int32_t> Ascending(uint32_t count) {
  std::vector<int32_t> values(count);
  for (uint32_t i = 0; i < count; ++i) values[i] = static_cast<int32_t>(i);
  return values;
}

TEST(QuickSortInt32Test, SortsAscendingAsSigned) {
  struct Case {
    const char* name;
    std::vector<int32_t> values;
  };
  std::vector<int32_t> descending = Ascending(1000);
  std::reverse(descending.begin(), descending.end());
  std::vector<int32_t> organ_pipe = Ascending(500);
  // From index 500 on, descending holds 499 down to 0, so the result climbs from 0 to 499 and
  // falls back, with each value present twice.
  organ_pipe.insert(organ_pipe.end(), descending.begin() + 500, descending.end());
  const Case cases[] = {
      {"one element", {7}},
      {"two elements", {2, 1}},
      {"signed order", {0, -1, INT32_MIN, INT32_MAX, 1}},
      {"eight: selection sort alone", {5, 3, 8, 1, 7, 2, 6, 4}},
      {"nine: one partition", {9, 5, 3, 8, 1, 7, 2, 6, 4}},
      {"all equal", std::vector<int32_t>(100, 3)},
      {"few distinct values", Shuffled(5000, 3, 1)},
      {"random", Shuffled(20000, 1 << 30, 2)},
      {"ascending", Ascending(1000)},
      {"descending", descending},
      {"organ pipe", organ_pipe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> values = c.values;
    std::vector<int32_t> expected = c.values;
    // Equal integers cannot be told apart, so there is just one correct result and std::sort can
    // supply it.
    std::sort(expected.begin(), expected.end());
    QuickSortInt32(static_cast<uint32_t>(values.size()), values.data());
    EXPECT_EQ(values, expected);
  }
}

TEST(QuickSortInt32Test, CountBelowTwoTouchesNothing) {
  int32_t values[2] = {5, 4};
  QuickSortInt32(0, values);
  QuickSortInt32(1, values);
  // With a count of 0 the pointer must not be read, so null is allowed.
  QuickSortInt32(0, nullptr);
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(values[1], 4);
}

TEST(QuickSortInt32Test, TwoDimensionalBlockSortsAsOneRun) {
  int32_t grid[3][4] = {{12, 11, 10, 9}, {8, 7, 6, 5}, {4, 3, 2, 1}};
  // The rows of a built-in array lie one after another, so twelve elements can be sorted from the
  // first one. Afterwards index 5 is row 1, column 1, and must hold 6.
  QuickSortInt32(12, &grid[0][0]);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(grid[i / 4][i % 4], i + 1);
}

TEST(QuickSortCutoffTest, RangesOfEightOrFewerAreFinishedBySelectionSort) {
  // Selection sort compares n(n-1)/2 times whatever the input; a partition adds its three
  // median samples and more.
  for (uint32_t n : {2u, 5u, 8u, 9u}) {
    std::vector<int32_t> values = Shuffled(n, 100, n);
    uint32_t comparisons = 0;
    QuickSort(values.data(), n, [&](int32_t x, int32_t y) {
      ++comparisons;
      // Gives -1, 0 or 1 without subtracting the values, so it cannot overflow.
      return (x > y) - (x < y);
    });
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << n;
    if (n <= 8) {
      // For n = 8 this is 28 comparisons and for n = 5 it is 10. With n = 9 selection sort alone
      // would need 36, so any other count shows that a partition took place.
      EXPECT_EQ(comparisons, n * (n - 1) / 2) << n;
    } else {
      EXPECT_NE(comparisons, n * (n - 1) / 2) << n;
    }
  }
}

TEST(SortFloatsTest, SortsAscending) {
  std::vector<float> values = {2.5f, -0.0f, -1e30f, 1e-30f, 3.0f, -2.5f, 0.5f, 1.0f, -7.0f, 4.0f};
  std::vector<float> expected = values;
  std::sort(expected.begin(), expected.end());
  SortFloats(static_cast<uint32_t>(values.size()), values.data());
  EXPECT_EQ(values, expected);
}

TEST(SortFloatsTest, SortsEveryShapeOfInputAcrossPartitionBlocks) {
  auto floats = [](const std::vector<int32_t>& ints, float scale) {
    std::vector<float> values(ints.size());
    // Large integers are rounded when converted to float. This does no harm, because the expected
    // order is worked out from the same rounded floats.
    for (size_t i = 0; i < ints.size(); ++i) values[i] = static_cast<float>(ints[i]) * scale;
    return values;
  };
  std::vector<int32_t> descending = Ascending(3000);
  std::reverse(descending.begin(), descending.end());
  std::vector<int32_t> organ_pipe = Ascending(1500);
  // The same rise and fall as in the integer test, here 0 to 1499 and back to 0.
  organ_pipe.insert(organ_pipe.end(), descending.begin() + 1500, descending.end());
  std::vector<float> signed_zeros(300, 0.0f);
  // The two zeros compare equal, so the final comparison accepts them in any order among
  // themselves. Only the -1.0f at index 7 has a fixed place, at the front.
  for (size_t i = 0; i < signed_zeros.size(); i += 3) signed_zeros[i] = -0.0f;
  signed_zeros[7] = -1.0f;
  const struct {
    const char* name;
    std::vector<float> values;
  } cases[] = {
      {"nine: one partition", floats({9, 5, 3, 8, 1, 7, 2, 6, 4}, 0.5f)},
      // A partition works a block of 64 from each end while more than two blocks are left.
      {"just two blocks", floats(Shuffled(129, 1000, 4), 0.25f)},
      {"two blocks and a little", floats(Shuffled(131, 1000, 5), 0.25f)},
      {"blocks and a remainder", floats(Shuffled(1000, 1 << 20, 6), 1e-3f)},
      {"all equal", std::vector<float>(100000, 2.0f)},
      {"few distinct values", floats(Shuffled(50000, 3, 7), 1.0f)},
      {"equal zeros of both signs", signed_zeros},
      {"random", floats(Shuffled(200000, 1 << 30, 8), 1e-3f)},
      {"ascending", floats(Ascending(3000), 1.0f)},
      {"descending", floats(descending, 1.0f)},
      {"organ pipe", floats(organ_pipe, 1.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> values = c.values;
    std::vector<float> expected = c.values;
    std::sort(expected.begin(), expected.end());
    SortFloats(static_cast<uint32_t>(values.size()), values.data());
    EXPECT_EQ(values, expected);
  }
}

TEST(SortFloatsTest, NansStayInsideTheRange) {
  // A NaN ties with everything, which makes the order inconsistent; the sort must still only
  // permute the elements it was given.
  std::mt19937 random(3);
  std::vector<float> values(3000);
  for (auto& value : values) {
    // About one value in five becomes a NaN; the others are whole numbers from 0 to 999.
    value = random() % 5 == 0 ? std::numeric_limits<float>::quiet_NaN()
                              : static_cast<float>(random() % 1000);
  }
  // The guards -1 and -2 sit just outside the range passed to SortFloats. No value inside is
  // negative, so a guard swapped with an element, or overwritten by one, is noticed.
  std::vector<float> sentinel_padded = {-1.0f};
  sentinel_padded.insert(sentinel_padded.end(), values.begin(), values.end());
  sentinel_padded.push_back(-2.0f);

  SortFloats(static_cast<uint32_t>(values.size()), sentinel_padded.data() + 1);

  EXPECT_EQ(sentinel_padded.front(), -1.0f);
  EXPECT_EQ(sentinel_padded.back(), -2.0f);
  // A NaN is not equal even to itself, so NaNs are counted with isnan instead of being compared.
  auto count_nans = [](auto begin, auto end) {
    return std::count_if(begin, end, [](float v) { return std::isnan(v); });
  };
  EXPECT_EQ(count_nans(sentinel_padded.begin() + 1, sentinel_padded.end() - 1),
            count_nans(values.begin(), values.end()));
  // The order after the sort is unspecified here, so only the contents are compared. NaNs are left
  // out first, since std::sort needs a consistent ordering, and both sides are then sorted and
  // must match.
  std::vector<float> numbers_before, numbers_after;
  std::copy_if(values.begin(), values.end(), std::back_inserter(numbers_before),
               [](float v) { return !std::isnan(v); });
  std::copy_if(sentinel_padded.begin() + 1, sentinel_padded.end() - 1,
               std::back_inserter(numbers_after), [](float v) { return !std::isnan(v); });
  std::sort(numbers_before.begin(), numbers_before.end());
  std::sort(numbers_after.begin(), numbers_after.end());
  EXPECT_EQ(numbers_after, numbers_before);
}

using QuickSortTest = test::NoLeakTest;

TEST_F(QuickSortTest, SwapsCountedPointersWithoutTouchingCounts) {
  // Null first, then by the object's value: the shape of a keyed script object sort.
  std::vector<RefPtr<test::Tracked>> items;
  for (int value : {5, 3, 9, 1, 7, 2, 8, 6, 4, 0}) {
    items.emplace_back(new test::Tracked(value));
    // Every object is followed by a null, which makes twenty items, ten of them null.
    items.emplace_back(nullptr);
  }
  QuickSort(items.data(), static_cast<uint32_t>(items.size()),
            [](const RefPtr<test::Tracked>& x, const RefPtr<test::Tracked>& y) {
              // Reached when at least one side is null: null against an object gives 0 - 1 = -1,
              // so nulls come first, and two nulls give 0.
              if (!x || !y) return int{x != nullptr} - int{y != nullptr};
              return (x->value > y->value) - (x->value < y->value);
            });
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(items[i], nullptr);
  for (size_t i = 10; i < 20; ++i) {
    EXPECT_EQ(items[i]->value, static_cast<int>(i - 10));
    // A count other than 1 would mean that a swap had copied a pointer without releasing it, or
    // released it once too often.
    EXPECT_EQ(items[i]->RefCount(), 1);
  }
}

}  // namespace
}  // namespace tsr
