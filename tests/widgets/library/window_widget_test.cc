/*
 * Checks how a window's title height moves its content and how the collapsed state is kept in the
 * state flags. One test builds the window directly and arranges a stretched child; the other makes
 * it through its widget class.
 */
#include "widgets/library/window_widget.h"

#include <gtest/gtest.h>

#include "widgets/frame/frame_widget_slot.h"
#include "widgets/widget_test_kinds.h"

namespace tsr {
namespace {

TEST(WindowWidgetTest, TheTitleHeightIsZeroWhileHiddenAndTheContentSitsBelowIt) {
  RefPtr<WindowWidget> window(new WindowWidget());
  EXPECT_FLOAT_EQ(window->GetTitleHeight(), WindowWidget::kDefaultTitleHeight);
  window->SetTitleHeight(30.0f);
  window->SetScreenRect({10.0f, 20.0f, 200.0f, 100.0f});
  RefPtr<Widget> child = test::MakeFrame("child");
  WidgetSlotPtr slot(new FrameWidgetSlot(FrameAnchorPreset::kStretch, 0.0f, 0.0f, 0.0f, 0.0f));
  window->AddChild(child.Get(), slot);
  child->SetVisible(true);

  window->ArrangeChildren();
  // With a title of 30 the child starts at 20 + 30 = 50 and is left 100 - 30 = 70 high.
  EXPECT_EQ(child->GetScreenRect(), (WidgetRect{10.0f, 50.0f, 200.0f, 70.0f}));

  window->SetTitleVisible(false);
  EXPECT_FLOAT_EQ(window->GetTitleHeight(), 0.0f);
  window->ArrangeChildren();
  EXPECT_EQ(child->GetScreenRect(), (WidgetRect{10.0f, 20.0f, 200.0f, 100.0f}));
}

TEST(WindowWidgetTest, TheCollapsedStateIsBitEight) {
  WindowWidgetClass kind("WindowWidgetClass", nullptr);
  // The class is declared before the widget and so destroyed after it, since the widget's
  // GetWidgetClass points at it.
  RefPtr<Widget> made(kind.CreateWidget());
  auto* window = ItemCast<WindowWidget>(made.Get());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetWidgetClass(), &kind);
  EXPECT_EQ(window->GetStateFlags(), 0u);
  window->SetStateFlags(WindowWidget::kStateCollapsed);
  EXPECT_EQ(window->GetStateFlags(), 8u);
  window->ClearStateFlags(WindowWidget::kStateCollapsed);
  EXPECT_EQ(window->GetStateFlags(), 0u);
}

}  // namespace
}  // namespace tsr
