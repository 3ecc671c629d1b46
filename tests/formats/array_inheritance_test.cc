/*
 * Checks how a container's array relates to the same array in its ancestors: how many leading
 * elements count as inherited, how an inherited array is copied in, and how an array element finds
 * its own ancestor by name. The fixture builds a base and a derived container from one class, and
 * the tests fill their arrays directly. Where a container in the chain has not set the array, the
 * search goes on to the next ancestor.
 */
#include "formats/containers/array_inheritance.h"

#include <gtest/gtest.h>

#include "formats/reader_test_support.h"

namespace tsr::reader_testing {
namespace {

// A base container and one that inherits from it, for the array rules.
class ArrayInheritanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = thing_.CreateContainer(MakeName(0, "base"));
    derived_ = thing_.CreateContainer(MakeName(0, "derived"));
    SetAncestor(derived_.Get(), base_.Get());
  }
  const VariableDecl& Decl(uint32_t index) { return thing_.GetVariable(index); }
  GenericArray<int32_t>* Ids(BaseContainer* c) {
    return c->GetWritableArray<VariableType::kIntegerArray>(kIds);
  }

  // Declared before the containers made from it, so it is destroyed after they are released.
  ThingClass thing_;
  RefPtr<BaseContainer> base_, derived_;
};

// All or nothing: {1, 2} before {1, 2, 3} gives 2, while {1, 5, 3} gives 0 and not 1, because a
// partial match does not count. An own array shorter than the ancestor's also gives 0.
TEST_F(ArrayInheritanceTest, InheritedPrefixCountNeedsTheWholeAncestorArrayAtTheStart) {
  struct Case {
    std::vector<int32_t> base, own;
    uint32_t expected;
  };
  const Case cases[] = {
      {{1, 2}, {1, 2, 3}, 2}, {{1, 2}, {1, 2}, 2}, {{1, 2}, {1}, 0},
      {{1, 2}, {1, 5, 3}, 0}, {{}, {1}, 0},
  };
  for (const Case& c : cases) {
    // The same two containers serve all cases, so elements of the case before must go first.
    Ids(base_.Get())->Clear();
    Ids(derived_.Get())->Clear();
    for (int32_t v : c.base) Ids(base_.Get())->Push(v);
    for (int32_t v : c.own) Ids(derived_.Get())->Push(v);
    EXPECT_EQ(InheritedPrefixCount(derived_.Get(), Decl(kIds)), c.expected);
  }
  // Strings compare by text; an ancestor chain is searched for the nearest setter.
  base_->GetWritableArray<VariableType::kStringArray>(kNames)->Push(DynStringBase("a"));
  RefPtr<BaseContainer> grandchild = thing_.CreateContainer(ResourceName());
  // The derived container has not set the names, so the search passes it and finds "a" in the
  // base: one inherited element ahead of "b".
  SetAncestor(grandchild.Get(), derived_.Get());
  auto* names = grandchild->GetWritableArray<VariableType::kStringArray>(kNames);
  names->Push(DynStringBase("a"));
  names->Push(DynStringBase("b"));
  EXPECT_EQ(InheritedPrefixCount(grandchild.Get(), Decl(kNames)), 1u);
  // Types without comparison never continue an ancestor's array.
  EXPECT_EQ(InheritedPrefixCount(derived_.Get(), Decl(kMaskList)), 0u);
  EXPECT_EQ(InheritedPrefixCount(derived_.Get(), Decl(kParts)), 0u);
}

TEST_F(ArrayInheritanceTest, CopyInheritedArrayReplacesTheOwnElements) {
  auto* base_names = base_->GetWritableArray<VariableType::kStringArray>(kNames);
  base_names->Push(DynStringBase("a"));
  base_names->Push(DynStringBase("b"));
  // Taken before the copy and read after it, so the copy has to refill this array in place.
  auto* own = derived_->GetWritableArray<VariableType::kStringArray>(kNames);
  own->Push(DynStringBase("x"));
  CopyInheritedArray(derived_.Get(), base_.Get(), Decl(kNames));
  EXPECT_EQ(Show(derived_.Get(), kNames), "[a|b]");
  // The texts are shared, not copied.
  EXPECT_EQ((*own)[0].data(), (*base_names)[0].data());
  EXPECT_EQ(ElementCount(own, VariableType::kStringArray), 2u);
  // A type that is not an array counts as having no elements, even when the pointer leads to a
  // filled array.
  EXPECT_EQ(ElementCount(own, VariableType::kString), 0u);
}

TEST_F(ArrayInheritanceTest, LinkArrayElementAncestorFindsTheNamedElementOfTheNearestSetter) {
  RefPtr<BaseContainer> part = thing_.CreateContainer(MakeName(0, "wheel"));
  // Only the base sets this array; the calls below pass the derived container, so the element is
  // found one step up the chain.
  base_->GetWritableArray<VariableType::kObjectArray>(kParts)->Push(RefPtr<SharedItem>(part.Get()));
  RefPtr<BaseContainer> element = thing_.CreateContainer(MakeName(0, "wheel"));
  // No element is called "door", so nothing is linked and the element is still free for the next
  // call.
  EXPECT_FALSE(
      LinkArrayElementAncestor(element.Get(), MakeName(0, "door"), derived_.Get(), kParts));
  EXPECT_TRUE(LinkArrayElementAncestor(element.Get(), element->GetName(), derived_.Get(), kParts));
  EXPECT_EQ(element->GetAncestor(), part.Get());
  // An element that already has an ancestor keeps it.
  EXPECT_FALSE(LinkArrayElementAncestor(element.Get(), element->GetName(), derived_.Get(), kParts));
}

}  // namespace
}  // namespace tsr::reader_testing
