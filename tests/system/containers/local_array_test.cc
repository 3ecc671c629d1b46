/*
 * Checks when LocalArray keeps its items in the room inside the object and when it moves them to a
 * heap block, through Reserve, Push, copying, moving and FreeStorage. Entries are numbered by
 * MakeEntry and checked by ExpectEntries, so a lost or misplaced entry shows after a relocation.
 * The last test repeats the move out with counted items, where a lost or doubled reference would
 * show.
 */
#include "system/containers/local_array.h"

#include <gtest/gtest.h>

#include "container_test_items.h"

namespace tsr {
namespace {

using test::CountedItem;
using test::NoLeakTest;
using test::Tracked;

// The shape of the core's one instance: ten inline entries of 56 bytes.
struct Entry56 {
  uint64_t words[7];
};
static_assert(sizeof(Entry56) == 56);
using EntryArray = LocalArray<Entry56, 10>;

Entry56 MakeEntry(uint64_t n) {
  return {{n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6}};
}

void ExpectEntries(const EntryArray& array, uint32_t count) {
  ASSERT_EQ(array.Count(), count);
  // MakeEntry(i) puts i + 6 in the last word, so entry 3 must end in 9.
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(array[i].words[6], i + 6u) << i;
}

TEST(LocalArrayTest, ReserveStaysInlineUpToTheRoomThenMoves) {
  EntryArray array;
  EXPECT_FALSE(array.IsInline());
  array.Reserve(10);
  EXPECT_TRUE(array.IsInline());
  EXPECT_EQ(array.Capacity(), 10u);
  const Entry56* room = array.Data();
  // The data must lie within the bytes of the array object itself, which rules out a heap block.
  EXPECT_GE(reinterpret_cast<const char*>(room), reinterpret_cast<const char*>(&array));
  EXPECT_LT(reinterpret_cast<const char*>(room), reinterpret_cast<const char*>(&array + 1));
  for (uint64_t i = 0; i < 10; ++i) array.Push(MakeEntry(i));
  EXPECT_EQ(array.Data(), room);

  array.Reserve(11);
  EXPECT_FALSE(array.IsInline());
  EXPECT_EQ(array.Capacity(), 11u);
  EXPECT_NE(array.Data(), room);
  ExpectEntries(array, 10);
}

TEST(LocalArrayTest, PushesFillTheRoomAndTheEleventhMoves) {
  EntryArray array;
  array.Push(MakeEntry(0));
  EXPECT_TRUE(array.IsInline());
  EXPECT_EQ(array.Capacity(), 10u);  // the first growth step (4) fits the room
  for (uint64_t i = 1; i < 10; ++i) array.Push(MakeEntry(i));
  EXPECT_TRUE(array.IsInline());
  array.Push(MakeEntry(10));
  EXPECT_FALSE(array.IsInline());
  // Push grows with slack, from 10 to 21, while Reserve(11) in the test above gives exactly 11.
  EXPECT_EQ(array.Capacity(), 21u);
  ExpectEntries(array, 11);

  array.FreeStorage();
  EXPECT_EQ(array.Data(), nullptr);
  array.Push(MakeEntry(0));  // the room is free again
  EXPECT_TRUE(array.IsInline());
}

TEST(LocalArrayTest, CopiesAndMovesNeverShareTheRoom) {
  EntryArray array;
  for (uint64_t i = 0; i < 3; ++i) array.Push(MakeEntry(i));
  EntryArray copy(array);
  EXPECT_TRUE(copy.IsInline());
  EXPECT_NE(copy.Data(), array.Data());
  EntryArray moved(std::move(array));
  EXPECT_TRUE(moved.IsInline());
  // Inline items cannot be handed over by pointer, as they lie inside the source; they move one
  // room to the other and leave the source empty.
  EXPECT_FALSE(array.IsInline());
  EXPECT_EQ(array.Count(), 0u);
  ExpectEntries(moved, 3);
  ExpectEntries(copy, 3);

  for (uint64_t i = 3; i < 12; ++i) moved.Push(MakeEntry(i));
  const Entry56* heap = moved.Data();
  EntryArray adopted(std::move(moved));  // a heap block is handed over whole
  EXPECT_EQ(adopted.Data(), heap);
  ExpectEntries(adopted, 12);
}

class LocalArrayOwnershipTest : public NoLeakTest {};

TEST_F(LocalArrayOwnershipTest, ItemsThatOwnResourcesSurviveTheMoveOut) {
  LocalArray<CountedItem, 4> array;
  for (int i = 0; i < 4; ++i) array.Push(CountedItem(i));
  EXPECT_TRUE(array.IsInline());
  array.Push(CountedItem(4));
  EXPECT_FALSE(array.IsInline());
  LocalArray<CountedItem, 4> copy(array);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(array[i].id(), static_cast<int>(i));
    // One reference belongs to array and one to copy; a third would mean the move to the heap left
    // one behind.
    EXPECT_EQ(array[i].RefCount(), 2);
  }
  EXPECT_EQ(Tracked::live, 5);
}

}  // namespace
}  // namespace tsr
