/*
 * Pins down a growable array: the exact capacities it steps through, which operations keep the
 * block, and how items move when ranges overlap. Ints and strings cover the contents.
 * Reference-counted items then show that moves, copies and removals leave the right number of
 * owners, with the fixture checking for leftovers after each test. The last part draws blocks from
 * an owner's allocator that records each request, so that adopting a block can be told from
 * transferring items.
 */
#include "system/containers/generic_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "container_test_items.h"

namespace tsr {
namespace {

using test::CountedItem;
using test::NoLeakTest;
using test::Tracked;

std::vector<int> Contents(const GenericArray<int>& array) {
  return {array.begin(), array.end()};
}

TEST(GrowPolicyTest, NextCapacity) {
  // Each row gives the current capacity, the count that must fit and the result. From 9 the rule
  // offers 2 * 9 + 1 = 19, which is short of 40, so the need wins; twice 0x90000000 does not fit
  // in 32 bits, so the result is clamped.
  struct Case {
    uint32_t capacity, needed, expected;
  } cases[] = {
      {0, 1, 4},
      {2, 3, 6},  // below the doubling threshold: +4
      {3, 4, 7},
      {4, 5, 9},  // capacity + 1 >= 4: 2c + 1
      {0, 10, 10},
      {9, 40, 40},                             // never below the need
      {0x90000000u, 0x90000001u, UINT32_MAX},  // saturates instead of wrapping
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GrowPolicy::NextCapacity(c.capacity, c.needed), c.expected)
        << c.capacity << " needing " << c.needed;
  }
}

TEST(GenericArrayTest, PushGrowsFourNineNineteen) {
  GenericArray<int> array;
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 40; ++i) {
    array.Push(i);
    // Notes a capacity only when it differs from the last one seen, so the list has one entry per
    // growth: 0 + 4 = 4, then 2 * 4 + 1 = 9, 2 * 9 + 1 = 19 and so on.
    if (capacities.empty() || capacities.back() != array.Capacity()) {
      capacities.push_back(array.Capacity());
    }
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 9, 19, 39, 79}));
  std::vector<int> expected(40);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(Contents(array), expected);
}

TEST(GenericArrayTest, PushZeroedAppendsZeroBytesAndGrowsByTheRule) {
  struct Record {
    uint32_t words[9];
  };
  static_assert(sizeof(Record) == 36);
  const auto all_zero = [](const Record& r) {
    return std::all_of(std::begin(r.words), std::end(r.words), [](uint32_t w) { return w == 0; });
  };

  GenericArray<Record> empty;
  Record* first = empty.PushZeroed();
  EXPECT_EQ(empty.Capacity(), 4u);
  EXPECT_EQ(empty.Count(), 1u);
  EXPECT_EQ(first, &empty[0]);
  EXPECT_TRUE(all_zero(*first));

  GenericArray<Record> full;
  // Filling exactly 200 slots makes the next append reallocate, to 2 * 200 + 1 = 401. Record i
  // holds i + 1 in every word, so record 199 must still read 200 after the move.
  full.Reallocate(200);
  for (uint32_t i = 0; i < 200; ++i) std::fill_n(full.PushZeroed()->words, 9, i + 1);
  ASSERT_EQ(full.Capacity(), 200u);
  Record* last = full.PushZeroed();
  EXPECT_EQ(full.Capacity(), 401u);
  EXPECT_EQ(full.Count(), 201u);
  EXPECT_EQ(last, &full[200]);
  EXPECT_TRUE(all_zero(*last));
  EXPECT_EQ(full[199].words[8], 200u);  // the records moved with the block

  // Storage that held a record before is cleared too.
  std::fill_n(last->words, 9, 7u);
  full.PopBack();
  EXPECT_TRUE(all_zero(*full.PushZeroed()));
}

TEST(GenericArrayTest, RemovalKeepsTheBlock) {
  GenericArray<int> array;
  for (int i = 0; i < 6; ++i) array.Push(i);
  const int* block = array.Data();
  array.RemoveAt(0);
  array.RemoveAt(2);   // was 3
  array.RemoveAt(10);  // out of range: nothing
  EXPECT_EQ(Contents(array), (std::vector<int>{1, 2, 4, 5}));
  while (!array.IsEmpty()) array.RemoveAt(array.Count() - 1);
  EXPECT_EQ(array.Data(), block);
  // The fifth push raised the capacity from 4 to 9, and emptying the array gives none of it back.
  EXPECT_EQ(array.Capacity(), 9u);

  array.FreeStorage();
  EXPECT_EQ(array.Data(), nullptr);
  EXPECT_EQ(array.Capacity(), 0u);
  array.FreeStorage();  // nothing to free: harmless
}

TEST(GenericArrayTest, InsertPtrAt) {
  GenericArray<int> array;
  for (int i : {10, 20, 30, 40}) array.Push(i);  // full at capacity 4
  int* inserted = array.InsertPtrAt(1, 15);      // grows while inserting
  EXPECT_EQ(*inserted, 15);
  EXPECT_EQ(inserted, &array[1]);
  EXPECT_EQ(array.Capacity(), 9u);
  array.InsertPtrAt(0, 5);    // room left: moves in place
  array.InsertPtrAt(99, 50);  // past the end: appends
  array.InsertPtrAt(array.Count(), 60);
  EXPECT_EQ(Contents(array), (std::vector<int>{5, 10, 15, 20, 30, 40, 50, 60}));
}

TEST(GenericArrayTest, PushOfAnOwnItemWhileGrowing) {
  GenericArray<std::string> array;
  for (const char* text : {"alpha", "beta", "gamma", "delta"}) array.Push(text);
  array.Push(array[0]);  // the block moves while the argument lives in it
  // The capacity is now 9, so this insert shifts items within the block: "alpha" leaves slot 4 for
  // slot 5 and "delta" takes its place. An argument read after the shift would store "delta" in
  // slot 1.
  array.InsertPtrAt(1, array[4]);
  EXPECT_EQ(array[4], "delta");
  EXPECT_EQ(array[5], "alpha");
  EXPECT_EQ(array[1], "alpha");
}

TEST(GenericArrayTest, ReallocateIsExact) {
  GenericArray<int> array;
  array.Reserve(7);
  EXPECT_EQ(array.Capacity(), 7u);
  for (int i = 0; i < 5; ++i) array.Push(i);
  array.Reserve(3);  // smaller: nothing
  EXPECT_EQ(array.Capacity(), 7u);
  array.Reallocate(5);
  EXPECT_EQ(array.Capacity(), 5u);
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 1, 2, 3, 4}));
  array.Reallocate(2);  // below the count: the surplus goes rather than overflowing
  EXPECT_EQ(Contents(array), (std::vector<int>{0, 1}));
  // The shrink left a capacity of 2, from which the growth rule gives 2 + 4 = 6 rather than the 3
  // passed in.
  array.Grow(3);
  EXPECT_EQ(array.Capacity(), 6u);
}

TEST(ManipulationPolicyTest, OverlappingMovesKeepEveryItem) {
  struct Case {
    uint32_t source, target, count;
    std::vector<int> expected;
  } cases[] = {
      {0, 2, 5, {0, 1, 0, 1, 2, 3, 4, 7}},  // up: last to first
      {2, 0, 5, {2, 3, 4, 5, 6, 5, 6, 7}},  // down: first to last
      {3, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7}},  // onto itself
      {0, 4, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  // In the first row items 0 to 4 go to slots 2 to 6. Moving the first one first would overwrite
  // slot 2 before it was read, so the direction has to follow the side on which the target lies.
  for (const Case& c : cases) {
    std::vector<int> plain{0, 1, 2, 3, 4, 5, 6, 7};
    ManipulationPolicy::MoveItems(plain.data() + c.source, plain.data() + c.target, c.count);
    EXPECT_EQ(plain, c.expected) << c.source << " -> " << c.target;

    // Items that own resources end up the same way.
    std::vector<std::string> owning;
    for (int i = 0; i < 8; ++i) owning.push_back(std::string(20, char('a' + i)));
    ManipulationPolicy::MoveItems(owning.data() + c.source, owning.data() + c.target, c.count);
    for (uint32_t i = 0; i < 8; ++i) {
      // A source slot outside the target range is left moved-from, and a moved-from string has no
      // guaranteed value, so it is not compared. Moving 0..4 to 2..6 vacates slots 0 and 1.
      bool vacated = i >= c.source && i < c.source + c.count &&
                     !(i >= c.target && i < c.target + c.count) && c.source != c.target;
      if (!vacated) {
        EXPECT_EQ(owning[i], std::string(20, char('a' + c.expected[i])));
      }
    }
  }
}

class GenericArrayOwnershipTest : public NoLeakTest {};

TEST_F(GenericArrayOwnershipTest, MovedItemsKeepOneReferenceEach) {
  {
    GenericArray<CountedItem> array;
    for (int i = 0; i < 25; ++i) array.Push(CountedItem(i));  // several reallocations
    array.InsertPtrAt(3, CountedItem(100));                   // in place
    // Leaves items 0, 1, 2, 100, 3 and 24. Filling up all 39 slots then forces the next insert to
    // grow; it pushes item 100 from index 3 to 4.
    for (int i = 0; i < 20; ++i) array.RemoveAt(5);
    while (array.Count() < array.Capacity()) array.Push(CountedItem(200));
    array.InsertPtrAt(2, CountedItem(300));  // grows while inserting
    array.Reallocate(array.Count() + 1);
    for (const CountedItem& item : array) EXPECT_EQ(item.RefCount(), 1) << item.id();
    EXPECT_EQ(Tracked::live, static_cast<int>(array.Count()));
    EXPECT_EQ(array[2].id(), 300);
    EXPECT_EQ(array[4].id(), 100);
  }
}

TEST_F(GenericArrayOwnershipTest, CopiesShareAndMovesTransfer) {
  GenericArray<CountedItem> array;
  for (int i = 0; i < 5; ++i) array.Push(CountedItem(i));
  {
    GenericArray<CountedItem> copy(array);
    EXPECT_EQ(copy.Count(), 5u);
    EXPECT_EQ(array[0].RefCount(), 2);
    GenericArray<CountedItem> moved(std::move(copy));
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(array[0].RefCount(), 2);
    // The items already here each drop one reference and gain one, so the counts stay at 2; an
    // assignment that skipped the release would show 3.
    moved = array;  // onto live items
    EXPECT_EQ(array[4].RefCount(), 2);
  }
  EXPECT_EQ(array[4].RefCount(), 1);
  array.Clear();
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(array.Capacity(), 9u);
}

TEST_F(GenericArrayOwnershipTest, MoveOntoSamePointersChangesNoCount) {
  CountedItem shared(7);
  GenericArray<CountedItem> array;
  for (int i = 0; i < 4; ++i) array.Push(shared);
  EXPECT_EQ(shared.RefCount(), 5);
  ManipulationPolicy::MoveItems(array.Data(), array.Data(), 4);
  EXPECT_EQ(shared.RefCount(), 5);
  // Moving down one: each target drops its old reference and takes the next one's; the last
  // source is vacated.
  ManipulationPolicy::MoveItems(array.Data() + 1, array.Data(), 3);
  EXPECT_EQ(shared.RefCount(), 4);
  EXPECT_EQ(array[3].Object(), nullptr);
}

// An allocator object that records what it hands out.
class RecordingAllocator : public BlockAllocator {
 public:
  void* Allocate(uint64_t size, uint32_t alignment) override {
    sizes.push_back(size);
    alignments.push_back(alignment);
    ++outstanding;
    return MemAlloc(size);
  }
  void Free(void* block) override {
    --outstanding;
    MemFree(block);
  }
  std::vector<uint64_t> sizes;
  std::vector<uint32_t> alignments;
  int outstanding = 0;
};

struct Pair16 {
  uint64_t a, b;
};
using OwnedArray = GenericArray<Pair16, TPSAllocatorPolicy<>>;

TEST(TPSAllocatorPolicyTest, BlocksComeFromTheOwnersAllocator) {
  // The allocator and its owner sit outside the inner scope so that they outlive the arrays, whose
  // destructors hand blocks back through them.
  RecordingAllocator allocator;
  AllocatorOwner owner{&allocator};
  {
    OwnedArray array{TPSAllocatorPolicy<>(&owner)};
    // Five 16-byte items take two blocks, 64 bytes for 4 items and 144 for 9; growing frees the
    // first, which leaves one outstanding.
    for (uint64_t i = 0; i < 5; ++i) array.Push({i, i});
    EXPECT_EQ(allocator.sizes, (std::vector<uint64_t>{16 * 4, 16 * 9}));
    EXPECT_EQ(allocator.alignments, (std::vector<uint32_t>{8, 8}));
    EXPECT_EQ(allocator.outstanding, 1);

    // Another owner's array takes the items, not the block it cannot free.
    OwnedArray heap_array;
    heap_array = std::move(array);
    EXPECT_EQ(heap_array.Count(), 5u);
    // The source's block went back to its own allocator during the assignment, not later when
    // `array` is destroyed.
    EXPECT_EQ(allocator.outstanding, 0);
    OwnedArray same_owner{TPSAllocatorPolicy<>(&owner)};
    same_owner.Push({9, 9});
    OwnedArray adopted(std::move(same_owner));
    EXPECT_EQ(adopted[0].a, 9u);
    EXPECT_EQ(allocator.sizes.size(), 3u);  // adopted, not copied
  }
  EXPECT_EQ(allocator.outstanding, 0);
}

}  // namespace
}  // namespace tsr
