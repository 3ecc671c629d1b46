// The window widget dragged, collapsed and resized through the host's mouse input at DPI 1.

#include <gtest/gtest.h>

#include <array>

#include "host/ui_host.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/library_ui.h"
#include "widgets/library/window/window_widget.h"

namespace tsr {
namespace {

using Offsets = std::array<float, 4>;

// Plays mouse input into a window widget through the host and reads the outcome back from its
// frame slot. The constructor places the window and runs one frame before any test presses a
// button. Drag then plays a whole press, move and release, and SlotOffsets copies the slot's
// numbers so that states before and after can be compared. The title spans x 100 to 300 and y 50
// to 80, which fixes the press points used below.
class UiHostWindowTest : public testing::Test {
 protected:
  // A 200 x 100 window at (100, 50) with a 30-unit title bar and one child.
  UiHostWindowTest() : ui_(1920, 1080) {
    WidgetSlotPtr slot(new FrameWidgetSlot(100.0f, 50.0f, 200.0f, 100.0f));
    holder_ = ui_.GetManager().CreateWidget(WindowWidget::kClassHash, &ui_.GetWorkspace(), &slot,
                                            WidgetFlags::VISIBLE, nullptr, 0);
    window_ = ItemCast<WindowWidget>(holder_.Get());
    window_->SetStyle(test::UniformStyle(2, 18, 0.0f, 0.0f).Get());
    child_ = ui_.GetManager().CreateWidget(WindowWidget::kClassHash, window_, nullptr,
                                           WidgetFlags::VISIBLE, nullptr, 0);
    ui_.OnFrame();
  }
  Offsets SlotOffsets() const {
    const float* o = ItemCast<FrameWidgetSlot>(window_->GetSlot())->GetOffsetsRef();
    return {o[0], o[1], o[2], o[3]};
  }
  void Drag(int x, int y, int dx, int dy) {
    ui_.OnMouseMove(x, y);
    ui_.OnMouseButton(platform::kUiMouseLeft, true, x, y);
    ui_.OnMouseMove(x + dx, y + dy);
    ui_.OnMouseButton(platform::kUiMouseLeft, false, x + dx, y + dy);
  }

  UiHost ui_;
  RefPtr<Widget> holder_;
  // Borrowed from holder_, whose reference keeps the widget alive. ui_ is declared first, so it is
  // destroyed after both references are released.
  WindowWidget* window_ = nullptr;
  RefPtr<Widget> child_;
};

TEST_F(UiHostWindowTest, DraggingTheTitleShiftsTheSlotOffsets) {
  ASSERT_EQ(window_->GetScreenRect(), (WidgetRect{100.0f, 50.0f, 200.0f, 100.0f}));
  const Offsets before = SlotOffsets();
  Drag(150, 60, 10, 5);
  const Offsets after = SlotOffsets();
  // The first two offsets rise and the last two fall by the same amounts, so the window moves
  // without changing size.
  EXPECT_EQ(after, (Offsets{before[0] + 10, before[1] + 5, before[2] - 10, before[3] - 5}));
  EXPECT_EQ(window_->GetStateFlags() & WindowWidget::kStateDragging, 0u);
  EXPECT_EQ(ui_.GetManager().GetMouseCapture(), nullptr);
  // A press in the body below the title bar moves nothing.
  Drag(150, 120, 10, 5);
  EXPECT_EQ(SlotOffsets(), after);
}

TEST_F(UiHostWindowTest, TheTitlesLastSixteenPixelsCollapseAndTheCornerResizes) {
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 290, 60);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 290, 60);
  EXPECT_TRUE(window_->IsCollapsed());
  EXPECT_FALSE(child_->IsVisible());
  // The zone starts at 300 - 16 = 284, so 283 misses it by one while 290 and 299 fall inside.
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 283, 60);  // just left of the zone
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 283, 60);
  EXPECT_TRUE(window_->IsCollapsed());
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 299, 60);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 299, 60);
  EXPECT_FALSE(window_->IsCollapsed());
  EXPECT_TRUE(child_->IsVisible());

  const Offsets before = SlotOffsets();
  Drag(295, 145, 7, 3);  // the bottom-right 30 x 30 square
  EXPECT_EQ(SlotOffsets(), (Offsets{before[0], before[1], before[2] - 7, before[3] - 3}));
}

TEST_F(UiHostWindowTest, AHiddenTitleAllowsNoDragNorCollapse) {
  window_->SetTitleVisible(false);
  ui_.OnFrame();
  const Offsets before = SlotOffsets();
  // With a visible title this press would land in the collapse zone, and the next drag would start
  // in the resize corner. Neither may react now.
  Drag(290, 60, 10, 5);
  Drag(295, 145, 10, 5);
  EXPECT_EQ(SlotOffsets(), before);
  EXPECT_FALSE(window_->IsCollapsed());
}

}  // namespace
}  // namespace tsr
