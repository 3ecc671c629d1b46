/*
 * Fills the stack to its capacity and follows one container's reference count to see which frames
 * still hold it.
 */
#include "formats/containers/read_scope_stack.h"

#include <gtest/gtest.h>

#include "formats/reader_test_support.h"

namespace tsr::reader_testing {
namespace {

TEST(ReadScopeStackTest, HoldsAFixedNumberOfClearedFrames) {
  ReadScopeStack stack;
  ThingClass thing;
  RefPtr<BaseContainer> container = thing.CreateContainer(ResourceName());
  for (uint32_t i = 0; i < ReadScopeStack::kCapacity; ++i) {
    ReadScope* frame = stack.Push();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->variable_index, ReadScope::kNoVariable);
    EXPECT_FALSE(frame->container);
    frame->container = container;
  }
  // A full stack answers null instead of growing, so callers must test the result of Push.
  EXPECT_EQ(stack.Push(), nullptr);
  // The local holds one reference and each frame another.
  EXPECT_EQ(container->RefCount(), 1 + static_cast<int32_t>(ReadScopeStack::kCapacity));
  stack.Pop();
  EXPECT_EQ(container->RefCount(), static_cast<int32_t>(ReadScopeStack::kCapacity));
  stack.Clear();
  EXPECT_EQ(container->RefCount(), 1);
}

}  // namespace
}  // namespace tsr::reader_testing
