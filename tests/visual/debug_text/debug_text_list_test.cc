// A debug text list going away tells the side that lists texts in it, and stops being the
// default list.

#include "visual/debug_text/debug_text_list.h"

#include <gtest/gtest.h>

#include <memory>

namespace tsr {
namespace {

DebugTextList* g_released = nullptr;

TEST(DebugTextListTest, DestructionRunsTheHookAndClearsTheDefault) {
  SetDebugTextListReleaseHook([](DebugTextList* list) { g_released = list; });
  auto other = std::make_unique<DebugTextList>(16.0f, 8.0f, 16.0f);
  auto list = std::make_unique<DebugTextList>(16.0f, 8.0f, 16.0f);
  DefaultDebugTextList = list.get();
  DebugTextList* const address = other.get();
  other.reset();
  EXPECT_EQ(g_released, address);
  EXPECT_EQ(DefaultDebugTextList, list.get());  // another list's end leaves the default alone

  DebugTextList* const default_address = list.get();
  list.reset();
  EXPECT_EQ(g_released, default_address);
  EXPECT_EQ(DefaultDebugTextList, nullptr);
  SetDebugTextListReleaseHook(nullptr);
}

}  // namespace
}  // namespace tsr
