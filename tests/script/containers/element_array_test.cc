// Container element storage: growth, insertion, reserve and clear per element form, and the
// range moves that never free, copy or count an element twice.

#include "script/containers/element_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "element_fixture.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

using ElementArrayTest = test::ElementFixture;

// Inserting at slot 0 each time shifts all present elements, so order errors during growth show
// up. The fifth insert finds 4 slots full and gets 9; the tenth finds 9 full and gets 19, twice
// the old capacity plus one.
TEST_F(ElementArrayTest, GrowthAndInsertPositions) {
  GenericArray<ScriptInt> array;
  std::vector<uint32_t> capacities;
  for (ScriptInt i = 0; i < 10; ++i) {
    ScriptInt value = i;
    PlainElementArray<ScriptInt>::InsertAt(array, 0, &value);
    capacities.push_back(array.Capacity());
  }
  // 0 into the empty array appends with capacity 4; the full capacity-9 array grows to 19
  // with every element one slot up, in order.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 4, 4, 4, 9, 9, 9, 9, 9, 19}));
  EXPECT_EQ(std::vector<ScriptInt>(array.begin(), array.end()),
            (std::vector<ScriptInt>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

  // Past the count, and negative as a signed index: both append.
  ScriptInt past = 100;
  // Ten elements are present, so index 50 is cut back to the count and the value lands in slot 10.
  // The returned pointer must name that real slot, not the index asked for.
  ScriptInt* slot = PlainElementArray<ScriptInt>::InsertAt(array, 50, &past);
  EXPECT_EQ(slot, &array[10]);
  ScriptInt negative = 200;
  // As unsigned, -1 is 4294967295, far past the count of 11, so this value lands in slot 11.
  PlainElementArray<ScriptInt>::InsertAt(array, static_cast<uint32_t>(-1), &negative);
  EXPECT_EQ(array.Count(), 12u);
  EXPECT_EQ(array[10], 100);
  EXPECT_EQ(array[11], 200);
}

TEST_F(ElementArrayTest, InsertingTextsMovesThemWithoutFreeingOrCopying) {
  GenericArray<ScriptString> array;
  std::vector<char*> texts;
  for (const char* text : {"alpha", "beta", "gamma", "delta"}) {
    ScriptString cell = Text(text);
    // The raw block address is kept so that the later check compares identity: a copy with equal
    // characters would fail it.
    texts.push_back(cell.text);
    ScriptStringArray::InsertAt(array, array.Count(), &cell);
    // The array has taken the block over, and the cell is left with the VM's shared empty text, so
    // the block has one owner.
    EXPECT_EQ(cell.text, m_.root()->emptyString);
  }
  const uint32_t freed = FreedBlocks();
  // Mid-array without growth (capacity 4 → 9 on the fifth: both paths), then again.
  for (uint32_t index : {1u, 3u}) {
    ScriptString cell = Text("new");
    char* inserted = cell.text;
    ScriptString* slot = ScriptStringArray::InsertAt(array, index, &cell);
    EXPECT_EQ(slot->text, inserted);
    EXPECT_EQ(cell.text, m_.root()->emptyString);
    texts.insert(texts.begin() + index, inserted);
  }
  EXPECT_EQ(FreedBlocks(), freed);
  ASSERT_EQ(array.Count(), texts.size());
  for (uint32_t i = 0; i < array.Count(); ++i) EXPECT_EQ(array[i].text, texts[i]) << i;
  EXPECT_STREQ(array[2].text, "beta");

  ScriptStringArray::Clear(array, false);
  // Four original texts and two inserted ones are freed, once each. The false argument keeps the
  // nine-slot block for reuse.
  EXPECT_EQ(FreedBlocks(), freed + 6);
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(array.Capacity(), 9u);
  EXPECT_NE(array.Data(), nullptr);
  // No elements are left, so this call shows only the effect of the true argument: the block
  // itself goes.
  ScriptStringArray::Clear(array, true);
  EXPECT_EQ(array.Capacity(), 0u);
  EXPECT_EQ(array.Data(), nullptr);
}

// Neither the shared empty text nor an interned one belongs to the slot that points at it. Release
// has to tell them from owned blocks, or other holders of the same text would be left with a freed
// pointer.
TEST_F(ElementArrayTest, ReleasingEmptyOrPooledTextsFreesNothing) {
  ScriptString texts[2] = {{m_.root()->emptyString},
                           {const_cast<char*>(m_.module()->InternString("pooled"))}};
  const uint32_t freed = FreedBlocks();
  ReleaseScriptStrings(texts, 2);
  EXPECT_EQ(FreedBlocks(), freed);
  EXPECT_STREQ(texts[1].text, "pooled");
}

// Each Strong or Weak call takes one count, and insertion hands it to the slot and nulls the local
// pointer. A count of 1 per object afterwards shows that shifting and growing neither added nor
// dropped any.
TEST_F(ElementArrayTest, InsertingReferencesLeavesOtherCountsAlone) {
  GenericArray<StrongInstancePointer> strong;
  GenericArray<WeakTrackerPointer> weak;
  for (uint32_t i = 0; i < 4; ++i) {
    StrongInstancePointer s = Strong(i);
    StrongRefArray::InsertAt(strong, i, &s);
    WeakTrackerPointer w = Weak(i);
    WeakRefArray::InsertAt(weak, i, &w);
  }
  StrongInstancePointer s = Strong(4);
  // The order becomes 0, 1, 4, 2, 3, so object 2 moves from slot 2 to slot 3.
  StrongRefArray::InsertAt(strong, 2, &s);  // grows 4 → 9
  EXPECT_EQ(s, nullptr);
  WeakTrackerPointer w = Weak(4);
  WeakRefArray::InsertAt(weak, 1, &w);
  EXPECT_EQ(w, nullptr);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(StrongCount(i), 1) << i;
    EXPECT_EQ(WeakCount(i), 1) << i;
  }
  EXPECT_EQ(strong[2], Object(4));
  EXPECT_EQ(strong[3], Object(2));
  EXPECT_EQ(weak[1], Tracker(4));

  StrongRefArray::Clear(strong, false);
  WeakRefArray::Clear(weak, true);
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(StrongCount(i), 0) << i;
    EXPECT_EQ(WeakCount(i), 0) << i;
  }
  EXPECT_EQ(strong.Capacity(), 9u);
  EXPECT_EQ(weak.Capacity(), 0u);
  // The elements are already released; this gives back the nine-slot block the earlier clear kept.
  StrongRefArray::Clear(strong, true);
}

TEST_F(ElementArrayTest, MoveAssignOverlapsBothWaysAndKeepsSharedPointers) {
  // Down by one and up by one over live slots: the moved elements keep their order, the
  // overwritten one is released, the vacated source slot is empty.
  ScriptString down[3] = {Text("a"), Text("b"), Text("c")};
  // The arguments are source, target, count. Here the target lies below the source, so "b" must
  // leave slot 1 before "c" arrives there.
  MoveAssignScriptStrings(down + 1, down, 2);
  EXPECT_STREQ(down[0].text, "b");
  EXPECT_STREQ(down[1].text, "c");
  EXPECT_EQ(down[2].text, m_.root()->emptyString);
  ReleaseScriptStrings(down, 3);

  StrongInstancePointer up[3] = {Strong(0), Strong(1), Strong(2)};
  // The target now lies above the source, so object 1 must leave slot 1 before object 0 arrives.
  // Working from the low end would lose object 1.
  MoveAssignStrongRefs(up, up + 1, 2);
  EXPECT_EQ(up[0], nullptr);
  EXPECT_EQ(up[1], Object(0));
  EXPECT_EQ(up[2], Object(1));
  EXPECT_EQ(StrongCount(2), 0);  // released when overwritten
  EXPECT_EQ(StrongCount(0), 1);

  // The same pointer on both sides: both slots keep their count.
  WeakTrackerPointer same[2] = {Weak(3), Weak(3)};
  // With equal pointers the source is not emptied, unlike an ordinary move, so two slots still own
  // two counts.
  MoveAssignRefPointers(same, same + 1, 1);
  EXPECT_EQ(same[0], Tracker(3));
  EXPECT_EQ(same[1], Tracker(3));
  EXPECT_EQ(WeakCount(3), 2);

  // Moving into fresh slots hands the counts over.
  WeakTrackerPointer fresh[2] = {};
  // The target slots hold nothing to release. The sources become null and the total stays 2, where
  // a copy would have made it 4.
  MoveRefPointers(same, fresh, 2);
  EXPECT_EQ(same[0], nullptr);
  EXPECT_EQ(WeakCount(3), 2);
  ReleaseRefPointers(fresh, 2);
  EXPECT_EQ(fresh[0], nullptr);
  EXPECT_EQ(WeakCount(3), 0);
  // Slot 0 is null after the upward shift, so the release must pass over it and drop one count
  // each for objects 0 and 1.
  ReleaseStrongRefs(up, 3);
  EXPECT_EQ(StrongCount(0) + StrongCount(1), 0);
}

// Random inserts, reserves, reallocations and clears per form, checked against a model of
// keys after every step and, for the counted forms, against the counts the slots must own.
struct IntForm {
  using Rule = PlainElements<ScriptInt>;
  static ScriptInt Make(test::ElementFixture&, int key) { return key; }
  static int Key(test::ElementFixture&, ScriptInt element) { return element; }
};
// The key travels in y. Keys here are 0 to 8, which a float holds exactly, so the cast back gives
// the same key.
struct VectorForm {
  using Rule = PlainElements<ScriptVector>;
  static ScriptVector Make(test::ElementFixture&, int key) {
    ScriptVector v{};
    v.y = static_cast<float>(key);
    return v;
  }
  static int Key(test::ElementFixture&, const ScriptVector& element) {
    return static_cast<int>(element.y);
  }
};
struct StringForm {
  using Rule = StringElements;
  static ScriptString Make(test::ElementFixture& f, int key) {
    return f.Text(std::to_string(key).c_str());
  }
  static int Key(test::ElementFixture&, const ScriptString& element) {
    // std::stoi throws on a text with no digits, so a slot wrongly left empty fails the test too.
    return std::stoi(element.text);
  }
};
struct StrongForm {
  using Rule = StrongElements;
  static StrongInstancePointer Make(test::ElementFixture& f, int key) { return f.Strong(key); }
  static int Key(test::ElementFixture& f, StrongInstancePointer element) {
    for (uint32_t i = 0; i < test::ElementFixture::kObjects; ++i) {
      if (f.Object(i) == element) return static_cast<int>(i);
    }
    // A null or foreign pointer gives -1, which equals no key in the model, so the comparison
    // fails instead of matching by accident.
    return -1;
  }
};
struct WeakForm {
  using Rule = WeakElements;
  static WeakTrackerPointer Make(test::ElementFixture& f, int key) { return f.Weak(key); }
  static int Key(test::ElementFixture& f, WeakTrackerPointer element) {
    for (uint32_t i = 0; i < test::ElementFixture::kObjects; ++i) {
      if (f.Tracker(i) == element) return static_cast<int>(i);
    }
    return -1;
  }
};

template <class Form>
class ElementArrayRunTest : public test::ElementFixture {
 protected:
  // A run uses a single form, so strong and weak counts can be added. The fixture's own holds are
  // left out, and an object held by three slots adds three, so the sum equals the number of owning
  // slots.
  int32_t OwnedCounts() {
    int32_t total = 0;
    for (uint32_t i = 0; i < kObjects; ++i) total += StrongCount(i) + WeakCount(i);
    return total;
  }
};
using Forms = ::testing::Types<IntForm, VectorForm, StringForm, StrongForm, WeakForm>;
TYPED_TEST_SUITE(ElementArrayRunTest, Forms);

TYPED_TEST(ElementArrayRunTest, RandomRunKeepsElementsAndCounts) {
  using Rule = typename TypeParam::Rule;
  using Array = ElementArray<Rule>;
  constexpr bool kCounted =
      std::is_same_v<Rule, StrongElements> || std::is_same_v<Rule, WeakElements>;
  GenericArray<typename Rule::Element> array;
  std::vector<int> model;
  // The fixed seed repeats the same sequence, so the step number in a failure message can be
  // reached again.
  std::mt19937 random(7);
  for (int step = 0; step < 2000; ++step) {
    // Of 100 choices, 0 to 79 insert, 80 to 89 change the capacity, 90 to 92 clear, and the rest
    // only repeat the checks.
    const uint32_t choice = random() % 100;
    if (choice < 80) {
      // The index reaches up to two past the end, so appending through an index that is too large
      // is covered; the model clamps it to match.
      const uint32_t index = random() % (model.size() + 3);
      const int key = static_cast<int>(random() % test::ElementFixture::kObjects);
      auto cell = TypeParam::Make(*this, key);
      Array::InsertAt(array, index, &cell);
      model.insert(model.begin() + std::min<size_t>(index, model.size()), key);
    } else if (choice < 90) {
      // Never below the count, so Reallocate cannot cut elements the model still has. With 5
      // elements the range is 5 to 24.
      const uint32_t capacity = array.Count() + random() % 20;
      const uint32_t before = array.Capacity();
      if (choice % 2 == 0) {
        Array::Reserve(array, capacity);
        EXPECT_EQ(array.Capacity(), std::max(before, capacity));
      } else {
        // Reserve leaves a larger block as it is, while Reallocate sets the exact capacity and may
        // shrink it.
        Array::Reallocate(array, capacity);
        EXPECT_EQ(array.Capacity(), capacity);
      }
    } else if (choice < 93) {
      // Choices 90 and 92 drop the block and 91 keeps it, so later inserts start from both states.
      Array::Clear(array, choice % 2 == 0);
      model.clear();
    }
    ASSERT_EQ(array.Count(), model.size());
    for (uint32_t i = 0; i < array.Count(); ++i) {
      ASSERT_EQ(TypeParam::Key(*this, array[i]), model[i]) << "step " << step << " slot " << i;
    }
    if (kCounted) {
      // The inserted cell has given up its count by now, so a surplus means a leak or a copy and a
      // shortage means a double release.
      ASSERT_EQ(this->OwnedCounts(), static_cast<int32_t>(model.size()));
    }
  }
  Array::Clear(array, true);
  EXPECT_EQ(this->OwnedCounts(), 0);
}

}  // namespace
}  // namespace tsr
