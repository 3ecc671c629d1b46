/*
 * Checks value storage and inheritance for the two container kinds, BaseSource and PropertySet. A
 * read looks in the container itself, then along its ancestors, then at the class default or a
 * fallback given by the caller, while a write creates a value in the container it is called on.
 * Typed tests run the shared rules over both kinds, and the later fixtures cover where they
 * differ: slots against sorted pairs, and how far a chain is followed past a class that lacks the
 * variable. The rest deals with copying, class changes, owner trees and value allocators, where
 * reference and block counts show who holds what.
 */
#include "reflection/containers/base_container.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reflection/container_test_classes.h"
#include "reflection/containers/base_source.h"
#include "reflection/containers/property_set.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

using test::ContainerTestClasses;
using namespace test;  // NOLINT: the variable indexes

// Behaviour both container kinds share, run over each.
template <class Kind>
class ContainerKindTest : public ::testing::Test {
 protected:
  // Returns the base type so that the shared tests go through the common interface whichever kind
  // is being run.
  RefPtr<BaseContainer> Make(BaseClass* cls) { return RefPtr<BaseContainer>(new Kind(cls)); }
  // A chain of three containers of the full class, the first the youngest.
  void MakeChain() {
    child_ = Make(&classes_.full);
    parent_ = Make(&classes_.full);
    root_ = Make(&classes_.full);
    SetAncestor(child_.Get(), parent_.Get());
    SetAncestor(parent_.Get(), root_.Get());
  }
  // Asking for the writable value creates an own value if there is none, so this always writes to
  // the given container and not to an ancestor.
  static void SetFloat(BaseContainer* c, uint32_t index, float value) {
    *c->GetWritableValue<VariableType::kScalar>(index) = value;
  }

  // Declared before the containers so that it is destroyed after them, since the containers refer
  // to its descriptors.
  ContainerTestClasses classes_;
  RefPtr<BaseContainer> child_, parent_, root_;
};

using ContainerKinds = ::testing::Types<BaseSource, PropertySet>;
TYPED_TEST_SUITE(ContainerKindTest, ContainerKinds);

// Fixture members are reached through this-> because the base class depends on the type parameter
// and plain names would not be looked up there.
TYPED_TEST(ContainerKindTest, EffectiveValueIsOwnThenAncestorsThenClassDefault) {
  this->MakeChain();
  BaseContainer* child = this->child_.Get();
  EXPECT_FLOAT_EQ(child->GetFloat(kSpeed), 0.5f);  // class default
  // The fallback takes the place of the class default: with no value on the chain the result is -1
  // and not 0.5.
  EXPECT_FLOAT_EQ(child->GetFloatOr(kSpeed, -1.0f), -1.0f);
  EXPECT_FALSE(child->IsSet(kSpeed));

  this->SetFloat(this->root_.Get(), kSpeed, 7.0f);
  EXPECT_FLOAT_EQ(child->GetFloat(kSpeed), 7.0f);
  EXPECT_FLOAT_EQ(child->GetFloatOr(kSpeed, -1.0f), 7.0f);
  EXPECT_TRUE(child->IsSet(kSpeed));
  // The value 7 sits in the root, so it counts as set along the chain but not in the child itself.
  EXPECT_FALSE(child->IsSetHere(kSpeed));

  this->SetFloat(this->parent_.Get(), kSpeed, 6.0f);
  EXPECT_FLOAT_EQ(child->GetFloat(kSpeed), 6.0f);
  this->SetFloat(child, kSpeed, 5.0f);
  EXPECT_FLOAT_EQ(child->GetFloatByName("Speed"), 5.0f);
  EXPECT_TRUE(child->IsSetHere(kSpeed));

  // Clearing removes the child's own 5 only, and the parent's 6 shows through again before the
  // root's 7.
  child->ClearValue(kSpeed);
  EXPECT_FLOAT_EQ(child->GetFloat(kSpeed), 6.0f);
  EXPECT_EQ(child->FindValueInherited(kSpeed), this->parent_->FindOwnValue(kSpeed));
}

TYPED_TEST(ContainerKindTest, TypedAccessorsReadWhatTheyWrite) {
  this->MakeChain();
  BaseContainer* child = this->child_.Get();
  BaseContainer* root = this->root_.Get();
  // Defaults by pointer and by value.
  EXPECT_EQ(child->GetInt(kCount), 3);
  EXPECT_TRUE(child->GetBool(kEnabled));
  EXPECT_EQ(child->GetFlags(kMask), 6u);
  EXPECT_FLOAT_EQ(child->GetVector3(kOffset)->z, 3.0f);
  // A string that is null everywhere reads as the empty text.
  EXPECT_STREQ(child->GetString(kLabel), "");
  EXPECT_EQ(child->GetObject(kChild), nullptr);
  // The returned pointer refers to the stored name object, which is itself empty, hence the second
  // step through Get().
  EXPECT_EQ(child->GetResourceName(kModel)->Get(), nullptr);

  *root->GetWritableValue<VariableType::kInteger>(kCount) = -4;
  *root->GetWritableValue<VariableType::kString>(kLabel) = "root";
  *root->GetWritableValue<VariableType::kVector3>(kOffset) = Vector3{4, 5, 6};
  EXPECT_EQ(child->GetIntByName("Count"), -4);
  EXPECT_STREQ(child->GetStringOr(kLabel, "none"), "root");
  // The reader gets the address of the ancestor's value and not a copy. It is valid only while
  // that ancestor keeps the value.
  EXPECT_EQ(child->GetVector3(kOffset), root->FindOwnValue(kOffset));
  EXPECT_FLOAT_EQ(child->GetVector3ByName("Offset")->y, 5.0f);

  Vector3 fallback{};
  EXPECT_EQ(child->GetVector3Or(kOffset, &fallback), root->FindOwnValue(kOffset));
  root->ClearValue(kOffset);
  // With the root's value cleared the result is the caller's own pointer, not the class default,
  // whose z is 3.
  EXPECT_EQ(child->GetVector3Or(kOffset, &fallback), &fallback);

  RefPtr<BaseContainer> object = this->Make(&this->classes_.short_class);
  *root->GetWritableValue<VariableType::kObject>(kChild) = RefPtr<SharedItem>(object.Get());
  EXPECT_EQ(child->GetObject(kChild), object.Get());
  EXPECT_EQ(object->RefCount(), 2);  // the holder here and the stored value
}

// An inherited array is the ancestor's array itself. Elements of several containers are not
// merged, so the child sees the same address the parent wrote to.
TYPED_TEST(ContainerKindTest, ArraysAreInheritedWhole) {
  this->MakeChain();
  auto* weights = this->parent_->template GetWritableArray<VariableType::kScalarArray>(kWeights);
  weights->Push(1.0f);
  weights->Push(2.5f);
  const GenericArray<float>* seen =
      this->child_->template GetArray<VariableType::kScalarArray>(kWeights);
  ASSERT_EQ(seen, weights);
  EXPECT_EQ(this->child_->template GetArrayByName<VariableType::kScalarArray>("Weights"), seen);
  // The class default of an array is an empty array, never null.
  const auto* flags = this->child_->template GetArray<VariableType::kBooleanArray>(kFlagsList);
  ASSERT_NE(flags, nullptr);
  EXPECT_EQ(flags->Count(), 0u);
}

TYPED_TEST(ContainerKindTest, SetValueFromTextFollowsTheTypeRules) {
  RefPtr<BaseContainer> c = this->Make(&this->classes_.full);
  struct Case {
    uint32_t index;
    const char* text;
    std::string expected;  // through GetValueText
  };
  // Text that cannot be read as a number gives 0 and not an error: "true" turns a boolean off, and
  // "12abc" keeps the leading 12. "FAST" gives 5 for Speed because it is one of its named values.
  // A vector with too few numbers is filled up with zeros, so "1 2" reads back as "1 2 0".
  const Case cases[] = {
      {kEnabled, "true", "0"},
      {kEnabled, "1", "1"},
      {kEnabled, nullptr, "0"},
      {kSpeed, "FAST", "5"},
      {kSpeed, "2.25", "2.25"},
      {kSpeed, "", "0"},
      {kSpeed, "x", "0"},
      {kCount, "SLOW", "0"},
      {kCount, "12abc", "12"},
      {kMask, "9", "9"},
      {kOffset, "1 2", "1 2 0"},
      {kLabel, "text", "text"},
      {kModel, "data/a.xob", "data/a.xob"},
  };
  for (const Case& test : cases) {
    // All cases write to one container, so a later case also shows that the earlier value of the
    // same variable is replaced.
    c->SetValueFromText(test.index, test.text);
    DynStringBase text;
    // A value of zero still counts as set. Even the cases that read as 0 have a value text.
    EXPECT_TRUE(c->GetValueText(test.index, text)) << test.index;
    // An empty string may hold a null pointer as its data, which a string comparison must not be
    // given.
    EXPECT_STREQ(text.data() ? text.data() : "", test.expected.c_str())
        << test.index << " " << (test.text ? test.text : "(null)");
  }
  // A bare path names no GUID.
  EXPECT_EQ(c->GetResourceName(kModel)->Get()->guid, 0u);
  c->SetValueFromText(kLabel, nullptr);
  EXPECT_STREQ(c->GetString(kLabel), "");
}

TYPED_TEST(ContainerKindTest, DescriptorTextOperationsForwardThroughTheContainer) {
  this->MakeChain();
  BaseContainer* child = this->child_.Get();
  DynStringBase text("stale");
  // Only the class default: no value text.
  EXPECT_FALSE(child->GetValueText(kSpeed, text));
  // The call returns false and still clears the output, so the old text "stale" is not mistaken
  // for a value.
  EXPECT_EQ(text.data(), nullptr);
  child->GetDefaultText(kEnabled, text);
  EXPECT_STREQ(text.data(), "1");

  // The text has four pieces between its commas but gives three elements. What is read back is the
  // normalized form "1.5,2,0" and not the text that was written.
  this->parent_->SetValueText(kWeights, "1.5, 2,,x");
  text = DynStringBase();
  ASSERT_TRUE(child->GetValueText(kWeights, text));  // inherited
  EXPECT_STREQ(text.data(), "1.5,2,0");

  // An array without a text form is only cleared.
  this->parent_->template GetWritableArray<VariableType::kBooleanArray>(kFlagsList)->Push(true);
  // The element pushed just before is lost too: the text is not parsed, and no own value remains.
  this->parent_->SetValueText(kFlagsList, "1,1");
  EXPECT_FALSE(this->parent_->IsSetHere(kFlagsList));
  text = DynStringBase("kept");
  EXPECT_FALSE(this->parent_->GetValueText(kFlagsList, text));
}

TYPED_TEST(ContainerKindTest, DiffersAndOverridesCompareAlongTheChain) {
  this->MakeChain();
  BaseContainer* child = this->child_.Get();
  EXPECT_FALSE(child->OverridesAncestorValue(kSpeed));
  EXPECT_FALSE(child->DiffersFromAncestor(kSpeed));

  // Own 5, ancestor 5, ancestor's ancestor 7.
  this->SetFloat(this->root_.Get(), kSpeed, 7.0f);
  this->SetFloat(this->parent_.Get(), kSpeed, 5.0f);
  EXPECT_FALSE(child->OverridesAncestorValue(kSpeed));  // nothing set here
  this->SetFloat(child, kSpeed, 5.0f);
  // The parent's 5 equals the child's, so the difference is found only by going on to the root's
  // 7.
  EXPECT_TRUE(child->DiffersFromAncestor(kSpeed));
  // This comparison looks at the direct ancestor, where 5 equals 5. Once the child holds 8 below,
  // it becomes true.
  EXPECT_FALSE(child->OverridesAncestorValue(kSpeed));

  this->SetFloat(child, kSpeed, 8.0f);
  EXPECT_TRUE(child->OverridesAncestorValue(kSpeed));

  // A NaN component never makes two values differ.
  this->SetFloat(child, kSpeed, std::numeric_limits<float>::quiet_NaN());
  // NaN compares unequal to everything, so a plain inequality would report a difference from 5
  // here.
  EXPECT_FALSE(child->DiffersFromAncestor(kSpeed));
  EXPECT_FALSE(child->OverridesAncestorValue(kSpeed));
}

// The middle container's class declares two variables only and has no Mask. The comparison has to
// step over it and reach the root, which gives 5 against 7 first and 5 against 5 later.
TYPED_TEST(ContainerKindTest, DiffersPassesOverAnAncestorOfAShorterClass) {
  RefPtr<BaseContainer> child = this->Make(&this->classes_.full);
  RefPtr<BaseContainer> mid = this->Make(&this->classes_.short_class);
  RefPtr<BaseContainer> root = this->Make(&this->classes_.full);
  SetAncestor(child.Get(), mid.Get());
  SetAncestor(mid.Get(), root.Get());
  *child->GetWritableValue<VariableType::kInteger>(kMask) = 5;
  *root->GetWritableValue<VariableType::kInteger>(kMask) = 7;
  EXPECT_TRUE(child->DiffersFromAncestor(kMask));
  *root->GetWritableValue<VariableType::kInteger>(kMask) = 5;
  EXPECT_FALSE(child->DiffersFromAncestor(kMask));
  EXPECT_FALSE(child->OverridesAncestorValue(kMask));  // the direct ancestor holds none
}

TYPED_TEST(ContainerKindTest, ClearAllValuesLeavesAUsableContainer) {
  RefPtr<BaseContainer> c = this->Make(&this->classes_.full);
  this->SetFloat(c.Get(), kSpeed, 9.0f);
  *c->GetWritableValue<VariableType::kString>(kLabel) = "gone";
  c->ClearAllValues();
  for (uint32_t i = 0; i < kVariableCount; ++i) EXPECT_FALSE(c->IsSetHere(i)) << i;
  EXPECT_FLOAT_EQ(c->GetFloat(kSpeed), 0.5f);
  ContainerIterator it;
  c->FirstSetValue(it);
  // With nothing set, the first step already gives the end mark, so a loop over the values does
  // not run at all.
  EXPECT_EQ(it.word, ContainerIterator::kNoValue);
  // Writing again after the clear works on the same container.
  c->SetValueFromText(kSpeed, "3");
  EXPECT_FLOAT_EQ(c->GetFloat(kSpeed), 3.0f);
}

TYPED_TEST(ContainerKindTest, IterationVisitsOwnValuesInIndexOrder) {
  RefPtr<BaseContainer> c = this->Make(&this->classes_.full);
  // Merely asking for the writable value makes it count as set; nothing has to be assigned. The
  // indexes are requested out of order on purpose, so that the visit order below cannot come from
  // the order of creation.
  for (uint32_t index : {kMask, kCount, kLabel}) c->GetWritableValue(index);
  std::vector<uint32_t> seen;
  ContainerIterator it;
  // The step function takes and updates the raw word, while the variable index has to be read
  // through VariableIndex(), as the word may carry a position too.
  for (c->FirstSetValue(it); it.word != ContainerIterator::kNoValue; c->NextSetValue(it.word)) {
    seen.push_back(it.VariableIndex());
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{kCount, kLabel, kMask}));
  uint32_t done = ContainerIterator::kNoValue;
  // Stepping on from the end mark leaves it unchanged, so one step too many does no harm.
  c->NextSetValue(done);
  EXPECT_EQ(done, ContainerIterator::kNoValue);
}

TYPED_TEST(ContainerKindTest, CanInheritFromRefusesItsOwnDescendants) {
  this->MakeChain();
  // The list may contain null. The entry is passed over, and the child behind it is still
  // examined.
  BaseContainer* list[] = {nullptr, this->child_.Get()};
  EXPECT_FALSE(this->parent_->CanInheritFrom(list, 2));
  EXPECT_TRUE(this->root_->CanInheritFrom(list, 2));
  EXPECT_TRUE(this->parent_->IsA(BaseResourceObject::kClassHash));
  EXPECT_EQ(this->parent_->GetDepth(), 5u);
}

class BaseSourceTest : public ::testing::Test {
 protected:
  ContainerTestClasses classes_;
};

// The middle class ends the chain for Mask, so the root's 40 is not seen: the child reads the
// class default 6, or the caller's 1. Speed is declared by all three classes, and its 2 gets
// through.
TEST_F(BaseSourceTest, BoundedChainStopsAtAnAncestorOfAShorterClass) {
  RefPtr<BaseSource> child(new BaseSource(&classes_.full));
  RefPtr<BaseSource> mid(new BaseSource(&classes_.short_class));
  RefPtr<BaseSource> root(new BaseSource(&classes_.full));
  SetAncestor(child.Get(), mid.Get());
  SetAncestor(mid.Get(), root.Get());
  *root->GetWritableValue<VariableType::kInteger>(kMask) = 40;
  *root->GetWritableValue<VariableType::kScalar>(kSpeed) = 2.0f;
  // Speed is declared by every class of the chain; Mask is not.
  EXPECT_FLOAT_EQ(child->GetFloat(kSpeed), 2.0f);
  EXPECT_EQ(child->GetFlags(kMask), 6u);
  EXPECT_EQ(child->GetFlagsOr(kMask, 1u), 1u);
  EXPECT_FALSE(child->IsSet(kMask));
  EXPECT_EQ(child->FindValueInherited(kMask), nullptr);
  // With no own value the class default stands in for the last ancestor.
  RefPtr<BaseSource> base(new BaseSource(&classes_.full));
  SetAncestor(root.Get(), base.Get());
  root->SetValueFromText(kCount, "4");
  // The root holds 4 and its new ancestor holds nothing, so the comparison is with the class
  // default 3.
  EXPECT_TRUE(root->DiffersFromAncestor(kCount));
}

TEST_F(BaseSourceTest, EmptinessIsTheSlotCountAndClassChangesRebuildTheTable) {
  RefPtr<BaseSource> c(new BaseSource(&classes_.full));
  // A source has one slot for each variable of its class from the start, so it is not empty even
  // before a value is written.
  EXPECT_FALSE(c->IsEmpty());
  EXPECT_EQ(c->GetMemorySize(), sizeof(BaseSource) + 8u * kVariableCount);

  *c->GetWritableValue<VariableType::kInteger>(kCount) = 11;
  *c->GetWritableValue<VariableType::kFlags>(kMask) = 3;
  // Narrowing from the full class to two variables rebuilds the slots. Count lies within the new
  // range and keeps its 11, while Mask lies beyond it and is dropped.
  c->SetClassKeepValues(&classes_.short_class);
  EXPECT_EQ(c->GetSlotCount(), 2u);
  EXPECT_EQ(c->GetInt(kCount), 11);

  // Copying a container of another class takes that class first.
  RefPtr<BaseSource> other(new BaseSource(&classes_.full));
  other->SetValueFromText(kLabel, "copied");
  c->CopyValuesFrom(*other);
  EXPECT_EQ(c->GetClass(), &classes_.full);
  // Copying replaces what was there: the earlier Count of 11 is gone because the other container
  // had none.
  EXPECT_FALSE(c->IsSetHere(kCount));
  EXPECT_STREQ(c->GetString(kLabel), "copied");
  // Different addresses show that the value was copied and is not shared.
  EXPECT_NE(c->FindOwnValue(kLabel), other->FindOwnValue(kLabel));
}

TEST_F(BaseSourceTest, ConstructFromTextTakesTheWholeTextAsPath) {
  // The braces are not read as a GUID here. They stay part of the path, and the GUID is 0.
  RefPtr<BaseSource> c = BaseSource::ConstructFromText(&classes_.full, "{00000000000000AB}x");
  ASSERT_TRUE(c->HasResourceName());
  EXPECT_EQ(c->GetName()->guid, 0u);
  EXPECT_STREQ(ResourceName::GetPath(c->GetName()).data(), "{00000000000000AB}x");
}

TEST_F(BaseSourceTest, OwnerTreeAttachesOnceAndFreesTheEmptyList) {
  RefPtr<BaseSource> owner(new BaseSource(&classes_.full));
  RefPtr<BaseSource> other(new BaseSource(&classes_.full));
  RefPtr<BaseSource> child(new BaseSource(&classes_.full));
  EXPECT_FALSE(owner->AttachChild(owner.Get()));
  ASSERT_TRUE(owner->AttachChild(child.Get()));
  // One reference is the local holder and the other belongs to the owner's list of children.
  EXPECT_EQ(child->RefCount(), 2);
  // A child has one owner at a time. The refused call must also leave no empty list behind in the
  // other container.
  EXPECT_FALSE(other->AttachChild(child.Get()));
  EXPECT_EQ(other->GetChildren(), nullptr);
  EXPECT_FALSE(other->DetachChild(child.Get()));

  // A child of a root that is no stored resource (no GUID, or no file path) has no owning
  // resource.
  ResourceName name;
  ResourceNameFromText(name, "child.conf");
  owner->SetResourceName(name);
  EXPECT_EQ(child->FindOwningResource(), nullptr);
  ResourceNameFromText(name, "{00000000000000AB}child");
  owner->SetResourceName(name);
  EXPECT_EQ(child->FindOwningResource(), nullptr);
  ResourceNameFromText(name, "{00000000000000AB}child.conf");
  // The name that qualifies is given to the child, not the owner, and the answer stays null
  // because the root of the tree decides. It changes only when the owner gets this name.
  child->SetResourceName(name);
  EXPECT_EQ(child->FindOwningResource(), nullptr);
  owner->SetResourceName(name);
  EXPECT_EQ(child->FindOwningResource(), owner.Get());

  // Detaching the last child frees the list, clears the child's link to its owner and gives back
  // the list's reference, so the count falls from 2 to 1.
  ASSERT_TRUE(owner->DetachChild(child.Get()));
  EXPECT_EQ(owner->GetChildren(), nullptr);
  EXPECT_EQ(child->GetOwner(), nullptr);
  EXPECT_EQ(child->RefCount(), 1);
}

TEST_F(BaseSourceTest, DestroyingAnOwnerReleasesItsChildren) {
  RefPtr<BaseSource> child(new BaseSource(&classes_.full));
  {
    RefPtr<BaseSource> owner(new BaseSource(&classes_.full));
    owner->AttachChild(child.Get());
    // The same container is now both child and ancestor of the owner. With the local holder that
    // makes three references, and destroying the owner must release the two it holds.
    SetAncestor(owner.Get(), child.Get());
    EXPECT_EQ(child->RefCount(), 3);
  }
  EXPECT_EQ(child->RefCount(), 1);
  // The link back must be cleared when the owner dies, since the child lives on and would
  // otherwise point to a destroyed object.
  EXPECT_EQ(child->GetOwner(), nullptr);
}

class PropertySetTest : public ::testing::Test {
 protected:
  ContainerTestClasses classes_;
};

TEST_F(PropertySetTest, PairsStaySortedAndTheFirstInsertReservesFour) {
  // Unlike a source, a set starts without storage for its variables and counts as empty until a
  // value is written.
  RefPtr<PropertySet> set(new PropertySet(&classes_.full));
  EXPECT_TRUE(set->IsEmpty());
  // Written in the order 5, 1, 3 and held as 1, 3, 5, so index 3 is found in slot 1.
  for (uint32_t index : {5u, 1u, 3u}) set->GetWritableValue(index);
  ASSERT_EQ(set->GetValues().Count(), 3u);
  EXPECT_EQ(set->GetValues().Capacity(), 4u);
  EXPECT_EQ(set->GetValues()[0].first, 1u);
  EXPECT_EQ(set->GetValues()[2].first, 5u);
  EXPECT_EQ(set->FindValueSlot(3), 1u);
  EXPECT_EQ(set->FindValueSlot(4), PropertySet::kNoSlot);
  // The size counts 16 bytes for each pair held, three here, and not the four pairs reserved.
  EXPECT_EQ(set->GetMemorySize(), sizeof(PropertySet) + 16u * 3);

  ContainerIterator it;
  set->FirstSetValue(it);
  set->NextSetValue(it.word);
  // The word holds the slot in its upper 16 bits and the variable index in its lower 16. The
  // second pair is slot 1 with index 3, which makes 0x10003.
  EXPECT_EQ(it.word, (1u << 16) | 3u);

  // A request for one is raised to the three pairs held, so the capacity shrinks from 4 to 3 and
  // no value is lost.
  set->ReserveValues(1);  // never below the pairs held
  EXPECT_EQ(set->GetValues().Capacity(), 3u);
  set->ClearAllValues();
  EXPECT_TRUE(set->IsEmpty());
  // Clearing destroys the values but keeps the pair array for later writes.
  EXPECT_EQ(set->GetValues().Capacity(), 3u);
}

TEST_F(PropertySetTest, GettersFollowTheWholeChain) {
  RefPtr<PropertySet> child(new PropertySet(&classes_.full));
  RefPtr<PropertySet> mid(new PropertySet(&classes_.short_class));
  RefPtr<PropertySet> root(new PropertySet(&classes_.full));
  SetAncestor(child.Get(), mid.Get());
  SetAncestor(mid.Get(), root.Get());
  root->SetValueFromText(kMask, "40");
  // The same chain as in the test of sources, with the opposite result: the getters pass the
  // shorter class in the middle and reach the root's 40.
  EXPECT_EQ(child->GetFlags(kMask), 40u);
  EXPECT_TRUE(child->IsSet(kMask));
  // FindValueInherited still stops at the shorter class.
  EXPECT_EQ(child->FindValueInherited(kMask), nullptr);
  // Without an own value anywhere the last ancestor is skipped, not defaulted.
  child->SetValueFromText(kCount, "4");
  EXPECT_FALSE(child->DiffersFromAncestor(kCount));
}

TEST_F(PropertySetTest, CopyKeepsTheClassAndTheSourceIndexes) {
  RefPtr<BaseSource> source(new BaseSource(&classes_.full));
  source->SetValueFromText(kCount, "8");
  source->SetValueFromText(kLabel, "copied");
  RefPtr<PropertySet> set(new PropertySet(&classes_.short_class));
  set->SetValueFromText(kSpeed, "1");
  set->CopyValuesFrom(*source);
  // A set keeps its class when it copies, whereas a source takes over the class of the other
  // container.
  EXPECT_EQ(set->GetClass(), &classes_.short_class);
  // The value set before the copy is removed although the source container has none for Speed.
  EXPECT_FALSE(set->IsSetHere(kSpeed));
  // Label lies beyond the short class: it could not be destroyed by its type.
  ASSERT_EQ(set->GetValues().Count(), 1u);
  EXPECT_EQ(set->GetInt(kCount), 8);

  RefPtr<PropertySet> wide(new PropertySet(&classes_.full));
  wide->CopyValuesFrom(*source);
  ASSERT_EQ(wide->GetValues().Count(), 2u);
  EXPECT_EQ(wide->GetValues()[1].first, static_cast<uint32_t>(kLabel));
  // The wider set declares Label, so both values arrive, sorted by their index in the source.
  EXPECT_STREQ(wide->GetString(kLabel), "copied");
  // Narrowing the class drops the values it no longer declares.
  wide->SetClassKeepValues(&classes_.short_class);
  EXPECT_EQ(wide->GetValues().Count(), 1u);
}

// Hands out heap blocks and counts what is still out.
class CountingAllocator final : public BlockAllocator {
 public:
  void* Allocate(uint64_t size, uint32_t alignment) override {
    ++live;
    ++total;
    // The fixed alignment of 16 must match the one in Free, because aligned allocation and
    // deallocation have to be called with the same alignment.
    return ::operator new (size, std::align_val_t{16});
  }
  void Free(void* block) override {
    --live;
    ::operator delete (block, std::align_val_t{16});
  }
  // Blocks handed out and not yet returned. The other counter only grows, so it also shows blocks
  // that have been freed since.
  int live = 0;
  int total = 0;
};

// The allocator is declared outside the inner block because both containers return their blocks to
// it when they are destroyed at the end of that block.
TEST_F(PropertySetTest, ValueAllocatorHoldsPairsAndValuesUntilDestruction) {
  CountingAllocator allocator;
  {
    RefPtr<PropertySet> set(new PropertySet(&classes_.full));
    // Set before the first write, so that the pair array and the values all come from the same
    // allocator.
    set->SetValueAllocator(&allocator);
    set->SetValueFromText(kLabel, "in arena");
    set->GetWritableArray<VariableType::kScalarArray>(kWeights)->Push(1.0f);
    // The pushed element adds no block of its own to this count; only the array object that holds
    // it does.
    EXPECT_EQ(allocator.total, 3);  // the pair array and two values
    set->ClearValue(kLabel);
    // Clearing returns the block of the label value: 3 less 1 leaves the pair array and the
    // weights.
    EXPECT_EQ(allocator.live, 2);

    RefPtr<BaseSource> source(new BaseSource(&classes_.full));
    source->SetValueAllocator(&allocator);
    source->CopyValuesFrom(*set);
    // The copy needs one block, for the weights, since the label was cleared before. The slot
    // table of the source adds none.
    EXPECT_EQ(allocator.live, 3);
  }
  EXPECT_EQ(allocator.live, 0);
}

TEST_F(PropertySetTest, ObjectVariableAsSourceOnlyForBaseSources) {
  RefPtr<PropertySet> set(new PropertySet(&classes_.full));
  // The variable exists but is no object, and the next name does not exist. Both give null.
  EXPECT_EQ(GetObjectVariableAsSource(*set, "Count"), nullptr);
  EXPECT_EQ(GetObjectVariableAsSource(*set, "Missing"), nullptr);
  // The pointer is kept and the object behind it is replaced twice. No other variable is written
  // in between, so the pairs do not move.
  auto* slot = set->GetWritableValue<VariableType::kObject>(kChild);
  *slot = RefPtr<SharedItem>(new PropertySet(&classes_.short_class));
  // The stored object is a container but of the other kind, so it is not returned as a source.
  EXPECT_EQ(GetObjectVariableAsSource(*set, "Child"), nullptr);
  RefPtr<BaseSource> source(new BaseSource(&classes_.short_class));
  *slot = RefPtr<SharedItem>(source.Get());
  EXPECT_EQ(GetObjectVariableAsSource(*set, "Child"), source.Get());
}

}  // namespace
}  // namespace tsr
