/*
 * Exercises helpers that container readers lean on: error reports, the stack of read scopes, and
 * the rules that tie a container's arrays to those of its ancestor. The report and stack tests
 * stand alone, while the array tests share a fixture in which derived has base as its ancestor.
 * Those tests fill one or both containers, call a helper, and check the count, the copied elements
 * or the ancestor link that results.
 */
#include "formats/reader_support.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/reader_test_support.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"

namespace tsr::reader_testing {
namespace {

TEST(ReportLoadErrorTest, AppendsTheOffsetAndClearsSuccessFromErrorOn) {
  RecordingAdapter adapter;
  // The offset is appended in decimal and in hex, so 26 further down reads 26(0x1a).
  ReportLoadError(&adapter, WARNING, 3, "Odd '%s'", "x");
  EXPECT_TRUE(adapter.Succeeded());
  ReportLoadError(&adapter, ERROR, 26, "Unknown class '%s'", "Foo");
  EXPECT_FALSE(adapter.Succeeded());
  ASSERT_EQ(adapter.messages.size(), 2u);
  EXPECT_EQ(adapter.messages[0], "Odd 'x' at offset 3(0x3)");
  EXPECT_EQ(adapter.messages[1], "Unknown class 'Foo' at offset 26(0x1a)");

  // A message longer than the buffer is cut, the offset still follows it.
  const std::string long_text(5000, 'a');
  // The cut falls after 4095 characters of text; the offset suffix does not count towards that
  // limit.
  ReportLoadError(&adapter, ERROR, 1, "%s", long_text.c_str());
  EXPECT_EQ(adapter.messages[2], std::string(4095, 'a') + " at offset 1(0x1)");
}

TEST(ReportLoadErrorTest, MutedScopesKeepTheTextButNotTheSuccess) {
  RecordingAdapter adapter;
  LogScope::PushText(0, "muted", nullptr, kLogScopeMute);
  // The adapter must see the failure even where the log is silent, or a muted read would pass as a
  // good one.
  ReportLoadError(&adapter, ERROR, 0, "Unexpected data");
  LogScope::Pop();
  EXPECT_FALSE(adapter.Succeeded());
  EXPECT_TRUE(adapter.messages.empty());
}

TEST(ReadScopeStackTest, HoldsAFixedNumberOfClearedFrames) {
  ReadScopeStack stack;
  ThingClass thing;
  RefPtr<BaseContainer> container = thing.CreateContainer(ResourceName());
  for (uint32_t i = 0; i < ReadScopeStack::kCapacity; ++i) {
    // Each new frame must come without a variable or container, since the reader would otherwise
    // start from leftovers.
    ReadScope* frame = stack.Push();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->variable_index, ReadScope::kNoVariable);
    EXPECT_FALSE(frame->container);
    frame->container = container;
  }
  EXPECT_EQ(stack.Push(), nullptr);
  EXPECT_EQ(container->RefCount(), 1 + static_cast<int32_t>(ReadScopeStack::kCapacity));
  // Pop has to let go of the frame's container at once; a reference kept in the unused slot would
  // show up in this count.
  stack.Pop();
  EXPECT_EQ(container->RefCount(), static_cast<int32_t>(ReadScopeStack::kCapacity));
  stack.Clear();
  EXPECT_EQ(container->RefCount(), 1);
}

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

  ThingClass thing_;
  RefPtr<BaseContainer> base_, derived_;
};

TEST_F(ArrayInheritanceTest, InheritedPrefixCountNeedsTheWholeAncestorArrayAtTheStart) {
  struct Case {
    std::vector<int32_t> base, own;
    uint32_t expected;
  };
  // {1, 2} under {1, 2, 3} gives 2, and an identical array counts in full. {1} is too short and
  // {1, 5, 3} differs at its second element, so both give 0, not a partial 1. An empty ancestor
  // array also gives 0.
  const Case cases[] = {
      {{1, 2}, {1, 2, 3}, 2}, {{1, 2}, {1, 2}, 2}, {{1, 2}, {1}, 0},
      {{1, 2}, {1, 5, 3}, 0}, {{}, {1}, 0},
  };
  for (const Case& c : cases) {
    // Both containers serve every case, so the elements of the previous case have to go first.
    Ids(base_.Get())->Clear();
    Ids(derived_.Get())->Clear();
    for (int32_t v : c.base) Ids(base_.Get())->Push(v);
    for (int32_t v : c.own) Ids(derived_.Get())->Push(v);
    EXPECT_EQ(InheritedPrefixCount(derived_.Get(), Decl(kIds)), c.expected);
  }
  // Strings compare by text; an ancestor chain is searched for the nearest setter.
  base_->GetWritableArray<VariableType::kStringArray>(kNames)->Push(DynStringBase("a"));
  // The grandchild's parent, derived, sets no names, so the search goes on to base and finds "a".
  // Own names "a", "b" therefore continue a prefix of 1.
  RefPtr<BaseContainer> grandchild = thing_.CreateContainer(ResourceName());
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
  auto* own = derived_->GetWritableArray<VariableType::kStringArray>(kNames);
  own->Push(DynStringBase("x"));
  // The pointer own was fetched before this call and is read after it, so the copy has to refill
  // the existing array rather than put another in its place.
  CopyInheritedArray(derived_.Get(), base_.Get(), Decl(kNames));
  EXPECT_EQ(Show(derived_.Get(), kNames), "[a|b]");
  // The texts are shared, not copied.
  EXPECT_EQ((*own)[0].data(), (*base_names)[0].data());
  EXPECT_EQ(ElementCount(own, VariableType::kStringArray), 2u);
  // A type that is not an array counts as 0 elements, whatever the pointer refers to.
  EXPECT_EQ(ElementCount(own, VariableType::kString), 0u);
}

TEST_F(ArrayInheritanceTest, LinkArrayElementAncestorFindsTheNamedElementOfTheNearestSetter) {
  RefPtr<BaseContainer> part = thing_.CreateContainer(MakeName(0, "wheel"));
  // Only base gets a part; derived leaves the variable unset, so the lookups below must climb to
  // base.
  base_->GetWritableArray<VariableType::kObjectArray>(kParts)->Push(RefPtr<SharedItem>(part.Get()));
  RefPtr<BaseContainer> element = thing_.CreateContainer(MakeName(0, "wheel"));
  // A name without a match must leave the element unlinked, because the next call succeeds only on
  // an element that has no ancestor yet.
  EXPECT_FALSE(LinkArrayElementAncestor(element.Get(), MakeName(0, "door"), derived_.Get(), kParts));
  EXPECT_TRUE(LinkArrayElementAncestor(element.Get(), element->GetName(), derived_.Get(), kParts));
  EXPECT_EQ(element->GetAncestor(), part.Get());
  // An element that already has an ancestor keeps it.
  EXPECT_FALSE(LinkArrayElementAncestor(element.Get(), element->GetName(), derived_.Get(), kParts));
}

}  // namespace
}  // namespace tsr::reader_testing
