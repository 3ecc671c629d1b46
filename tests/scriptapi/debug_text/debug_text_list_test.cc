// A debug text list going away stops being the default list; its texts letting go of it is
// shown with real texts in debug_text_test.cc.

#include "scriptapi/debug_text/debug_text_list.h"

#include <gtest/gtest.h>

#include <memory>

namespace tsr {
namespace {

TEST(DebugTextListTest, DestructionClearsTheDefaultOnlyForItself) {
  auto other = std::make_unique<DebugTextList>(16.0f, 8.0f, 16.0f);
  auto list = std::make_unique<DebugTextList>(16.0f, 8.0f, 16.0f);
  DefaultDebugTextList = list.get();
  other.reset();
  EXPECT_EQ(DefaultDebugTextList, list.get());  // another list's end leaves the default alone

  list.reset();
  EXPECT_EQ(DefaultDebugTextList, nullptr);
}

}  // namespace
}  // namespace tsr
