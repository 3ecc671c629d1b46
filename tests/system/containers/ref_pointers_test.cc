/*
 * Tests the bulk helpers for ranges of RefPtr and the reallocation of RefPointerArray. Tracked
 * objects report their reference counts and how many are alive, so each step can be checked for
 * leaked or dropped references.
 */
#include "system/core/ref_pointers.h"

#include <gtest/gtest.h>

#include <new>

#include "container_test_items.h"

namespace tsr {
namespace {

using test::NoLeakTest;
using test::Tracked;

using RefPointersTest = NoLeakTest;

TEST_F(RefPointersTest, MoveHandsPointersOverWithoutCounting) {
  RefPtr<Tracked> source[3] = {RefPtr<Tracked>(new Tracked(1)), nullptr,
                               RefPtr<Tracked>(new Tracked(3))};
  Tracked* first = source[0].Get();
  Tracked* last = source[2].Get();
  // Raw storage, as in a block that was just allocated.
  alignas(RefPtr<Tracked>) unsigned char room[3 * sizeof(RefPtr<Tracked>)];
  auto* destination = reinterpret_cast<RefPtr<Tracked>*>(room);

  MoveRefPointers(source, destination, 3);

  // An emptied source slot has nothing to release when the array is destroyed, so the moved
  // references are not dropped twice.
  for (const auto& slot : source) EXPECT_EQ(slot.Get(), nullptr);
  EXPECT_EQ(destination[0].Get(), first);
  EXPECT_EQ(destination[1].Get(), nullptr);
  EXPECT_EQ(destination[2].Get(), last);
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(last->RefCount(), 1);
  ReleaseRefPointers(destination, 3);
  // The byte array runs no RefPtr destructors by itself. The slots are already null after the
  // release, so these calls lower no count.
  for (int i = 0; i < 3; ++i) destination[i].~RefPtr<Tracked>();
}

TEST_F(RefPointersTest, ReleaseDeletesAtZeroAndEmptiesEverySlot) {
  RefPtr<Tracked> shared(new Tracked(1));
  RefPtr<Tracked> range[3] = {shared, RefPtr<Tracked>(new Tracked(2)), nullptr};
  ASSERT_EQ(Tracked::live, 2);

  ReleaseRefPointers(range, 3);

  for (const auto& slot : range) EXPECT_EQ(slot.Get(), nullptr);
  EXPECT_EQ(Tracked::live, 1);  // the unshared object went, the shared one stays
  EXPECT_EQ(shared->RefCount(), 1);
}

TEST_F(RefPointersTest, ReallocateKeepsCountsAndReleasesWhatNoLongerFits) {
  RefPointerArray<Tracked> array;
  for (int i = 0; i < 5; ++i) array.Emplace(new Tracked(i));
  Tracked* kept = array[1].Get();

  array.Reallocate(20);
  EXPECT_EQ(array.Capacity(), 20u);
  EXPECT_EQ(array.Count(), 5u);
  EXPECT_EQ(array[1].Get(), kept);
  EXPECT_EQ(kept->RefCount(), 1);

  // Shrinking from five items to two releases items 2, 3 and 4, leaving two objects alive.
  array.Reallocate(2);
  EXPECT_EQ(array.Capacity(), 2u);
  EXPECT_EQ(array.Count(), 2u);
  EXPECT_EQ(Tracked::live, 2);
  EXPECT_EQ(array[1].Get(), kept);
}

}  // namespace
}  // namespace tsr
