// Script sets: sorted insertion per form, present elements, and weak sets whose objects die.

#include "script/containers/script_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "element_fixture.h"
#include "script/containers/element_array.h"

namespace tsr {
namespace {

using ScriptSetTest = test::ElementFixture;

// Builds a set by inserting the values one at a time, so the list may be unsorted. The loop
// variable is a copy because Insert works on the address of a cell.
GenericArray<ScriptInt> IntSet(std::initializer_list<ScriptInt> values) {
  GenericArray<ScriptInt> set;
  for (ScriptInt value : values) ScriptSet::Insert(set, &value);
  return set;
}

TEST_F(ScriptSetTest, IntegersGoToTheirSortedPosition) {
  struct Case {
    ScriptInt value;
    bool inserted;
    int32_t index;
  };
  // Expected positions are in the sorted set {1, 5, 9}: 7 lands at 2, between 5 and 9, and 12 at
  // 3, one past the last element. A present value reports where it already stands, so 5 gives 1.
  const Case cases[] = {{7, true, 2},  {-3, true, 0}, {12, true, 3},
                        {5, false, 1}, {1, false, 0}, {9, false, 2}};
  for (const Case& c : cases) {
    // Rebuilt for each case, since an earlier insertion would shift the later indices.
    GenericArray<ScriptInt> set = IntSet({9, 1, 5});
    ScriptInt cell = c.value;
    int32_t index = -1;
    EXPECT_EQ(ScriptSet::Insert(set, &cell, &index), c.inserted) << c.value;
    EXPECT_EQ(index, c.index) << c.value;
    EXPECT_EQ(set.Count(), c.inserted ? 4u : 3u);
    EXPECT_TRUE(std::is_sorted(set.begin(), set.end()));
  }
}

TEST_F(ScriptSetTest, PresentTextLeavesTheCallersCellAndTextsSortByteWise) {
  GenericArray<ScriptString> set;
  for (const char* text : {"apple", "Apple", "banana", ""}) {
    ScriptString cell = Text(text);
    EXPECT_TRUE(ScriptSet::Insert(set, &cell));
    // A successful insert moves the text out and leaves the shared empty string in the cell, so
    // there is nothing here to release.
    EXPECT_EQ(cell.text, m_.root()->emptyString);
  }
  ASSERT_EQ(set.Count(), 4u);
  EXPECT_STREQ(set[0].text, "");
  EXPECT_STREQ(set[1].text, "Apple");
  EXPECT_STREQ(set[2].text, "apple");
  EXPECT_STREQ(set[3].text, "banana");

  ScriptString again = Text("apple");
  // A refused insert must leave this very pointer in the cell; the caller still owns the text and
  // releases it below.
  char* own = again.text;
  int32_t index = -1;
  EXPECT_FALSE(ScriptSet::Insert(set, &again, &index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(again.text, own);
  ScriptStrings::Release(&again);
  ScriptStringArray::Clear(set, true);
}

TEST_F(ScriptSetTest, FloatsKeepATotalOrderWithNaN) {
  GenericArray<ScriptFloat> set;
  // Five values leave four elements: the second NaN counts as present, although NaN compares
  // unequal to itself under ==. NaN orders after the numbers.
  for (float value : {2.0f, NAN, -1.0f, NAN, 0.5f}) ScriptSet::Insert(set, &value);
  ASSERT_EQ(set.Count(), 4u);
  EXPECT_EQ(set[0], -1.0f);
  EXPECT_EQ(set[2], 2.0f);
  EXPECT_TRUE(std::isnan(set[3]));
  float present = 0.5f;
  EXPECT_FALSE(ScriptSet::Insert(set, &present));
}

TEST_F(ScriptSetTest, StrongSetCountsOnlyWhatItInserted) {
  GenericArray<StrongInstancePointer> set;
  for (uint32_t i : {4u, 1u, 7u, 1u}) {
    StrongInstancePointer cell = Strong(i);
    // The second 1 is refused and its cell keeps its reference. Without this release the count of
    // object 1 would stay above the expected 1.
    if (!ScriptSet::Insert(set, &cell)) StrongElements::Release(&cell);
  }
  EXPECT_EQ(set.Count(), 3u);
  EXPECT_TRUE(std::is_sorted(set.begin(), set.end(), std::less<>()));
  EXPECT_EQ(StrongCount(1), 1);
  StrongRefArray::Clear(set, true);
  EXPECT_EQ(StrongCount(1), 0);
}

TEST_F(ScriptSetTest, WeakSetStaysOrderedWhenAnObjectDies) {
  GenericArray<WeakTrackerPointer> set;
  for (uint32_t i = 0; i < kObjects; ++i) {
    WeakTrackerPointer cell = Weak(i);
    ASSERT_TRUE(ScriptSet::Insert(set, &cell));
  }
  // The object in the middle of the order dies; its tracker stays in the set.
  const uint32_t middle = static_cast<uint32_t>(
      std::find_if(holds_.begin(), holds_.end(),
                   [&](const auto& hold) { return hold->GetTracker() == set[kObjects / 2]; }) -
      holds_.begin());
  WeakPtrTracker* dead = Tracker(middle);
  holds_[middle].Release();
  // Asserted because the rest of the test means nothing unless the object really died.
  ASSERT_EQ(dead->target, nullptr);

  for (uint32_t i = 0; i < kObjects; ++i) {
    if (i == middle) continue;
    WeakTrackerPointer cell = Weak(i);
    int32_t index = -1;
    // The search has to pass the dead element to reach its neighbours. That works because the
    // order is that of the tracker addresses, which the death does not change.
    EXPECT_FALSE(ScriptSet::Insert(set, &cell, &index)) << i;
    EXPECT_EQ(set[static_cast<uint32_t>(index)], Tracker(i));
    WeakElements::Release(&cell);
  }
  int32_t index = -1;
  // Searching by the tracker itself still finds the dead element in its old place.
  EXPECT_TRUE(ScriptSet::FindTracked(set.Data(), set.Count(), dead, &index));
  EXPECT_EQ(index, static_cast<int32_t>(kObjects / 2));
  EXPECT_EQ(set.Count(), kObjects);
  EXPECT_TRUE(std::is_sorted(set.begin(), set.end(), std::less<>()));
  WeakRefArray::Clear(set, true);
}

TEST_F(ScriptSetTest, FindTrackedReportsTheInsertPosition) {
  WeakTrackerPointer items[] = {Tracker(0), Tracker(1), Tracker(2)};
  std::sort(std::begin(items), std::end(items), std::less<>());
  int32_t index = -1;
  // Null orders before the trackers, so its insert position is 0.
  EXPECT_FALSE(ScriptSet::FindTracked(items, 3, nullptr, &index));
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(ScriptSet::FindTracked(items, 3, items[2], &index));
  EXPECT_EQ(index, 2);
  // With a count of 0 even a tracker that is in the array is not found, and the position is 0.
  EXPECT_FALSE(ScriptSet::FindTracked(items, 0, items[0], &index));
  EXPECT_EQ(index, 0);
}

}  // namespace
}  // namespace tsr
