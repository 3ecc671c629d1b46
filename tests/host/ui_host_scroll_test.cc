// A scroll layout driven through the host's mouse and wheel input, as a window delivers it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui_host.h"
#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/library_ui.h"
#include "widgets/library/scroll/scroll_layout_widget.h"

namespace tsr {
namespace {

class ScrollEvents : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventScrollChange::kClassHash)) seen.emplace_back(event.GetClassName());
    return false;
  }
  std::vector<std::string> seen;
};

// At DPI scale 1: a 100 x 100 vertical scroll layout with 10-pixel bars at the top left, over a
// 100 x 400 content.
class UiHostScrollTest : public testing::Test {
 protected:
  UiHostScrollTest() : ui_(1920, 1080) {
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, 100.0f, 100.0f));
    RefPtr<Widget> made =
        ui_.GetManager().CreateWidget(ScrollLayoutWidget::kClassHash, &ui_.GetWorkspace(), &slot,
                                      WidgetFlags::VISIBLE, nullptr, 0);
    scroll_ = ItemCast<ScrollLayoutWidget>(made.Get());
    scroll_->SetStyle(test::UniformStyle(3, 6, 10.0f, 4.0f).Get());
    content_ = RefPtr<test::FixedLeaf>(new test::FixedLeaf(100.0f, 400.0f));
    content_->SetVisible(true);
    scroll_->AddChild(content_.Get());
    scroll_->AddHandler(&events_);
    ui_.OnFrame();
  }
  ~UiHostScrollTest() override { scroll_->RemoveHandler(&events_); }

  void Click(int x, int y) {
    ui_.OnMouseButton(platform::kUiMouseLeft, true, x, y);
    ui_.OnMouseButton(platform::kUiMouseLeft, false, x, y);
  }
  float Position() const { return scroll_->GetScrollPosition().y; }

  UiHost ui_;
  ScrollLayoutWidget* scroll_ = nullptr;
  RefPtr<test::FixedLeaf> content_;
  ScrollEvents events_;
};

TEST_F(UiHostScrollTest, DraggingTheThumbScrollsWithoutAnOffer) {
  ASSERT_EQ(scroll_->GetScreenRect(), (WidgetRect{0, 0, 100, 100}));
  ui_.OnMouseMove(95, 12);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 95, 12);
  EXPECT_EQ(scroll_->GetDragMode(), ScrollLayoutWidget::kDragVertical);
  ui_.OnMouseMove(95, 42);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 95, 42);
  EXPECT_FLOAT_EQ(Position(), 0.4f);
  EXPECT_FLOAT_EQ(content_->GetScreenRect().y, -120.0f);
  // The release that ended the drag moved nothing more, and let the mouse go.
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"WidgetEventScrollChange"}));
  EXPECT_EQ(scroll_->GetDragMode(), ScrollLayoutWidget::kNoDrag);
  EXPECT_EQ(ui_.GetManager().GetMouseCapture(), nullptr);
}

TEST_F(UiHostScrollTest, AClickOnTheTrackCentresTheThumbThereAfterTheOffer) {
  Click(95, 80);
  EXPECT_FLOAT_EQ(Position(), 0.9f);
  EXPECT_EQ(events_.seen,
            (std::vector<std::string>{"WidgetEventNeedScroll", "WidgetEventScrollChange"}));
  // On the thumb, without a move: nothing.
  events_.seen.clear();
  Click(95, 80);
  EXPECT_FLOAT_EQ(Position(), 0.9f);
  EXPECT_TRUE(events_.seen.empty());
}

TEST_F(UiHostScrollTest, AWheelNotchOverTheContentMovesTenUnits) {
  scroll_->SetScrollPosition({0.0f, 0.5f}, true, true);
  events_.seen.clear();
  ui_.OnMouseWheel(-1.0f, 50, 50);  // over the content, which passes it up
  EXPECT_FLOAT_EQ(Position(), 0.5f + 10.0f / 300.0f);
  EXPECT_EQ(events_.seen, (std::vector<std::string>{"WidgetEventScrollChange"}));
  WidgetEventMouseWheel still(scroll_, 50, 50, 0.0f);
  EXPECT_TRUE(scroll_->OnMouseWheel(still));
  EXPECT_FLOAT_EQ(Position(), 0.5f + 10.0f / 300.0f);
  // A release of a button the manager keeps no record of does nothing.
  WidgetEventMouseButtonUp fourth(scroll_, 95, 80, 3);
  EXPECT_FALSE(scroll_->OnMouseButtonUp(fourth));
}

}  // namespace
}  // namespace tsr
