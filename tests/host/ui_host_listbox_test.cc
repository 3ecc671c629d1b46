// A text list box driven through the host's mouse, wheel, key and arrow input, as a window
// delivers it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/ui_host.h"
#include "widgets/library/lists/listbox_test_support.h"

namespace tsr {
namespace {

using test::Selection;

class KeyEvents : public WidgetEventHandler {
 public:
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventKeyDown::kClassHash)) {
      keys.push_back(static_cast<WidgetEventKeyDown&>(event).key);
    }
    return false;
  }
  std::vector<uint32_t> keys;
};

// At DPI scale 1: a 100 x 100 list box of five lines at the top left whose frame parts are
// 10 pixels wide and 0 high, so its one column spans x 10 to 90 and the scroll track x 90 to
// 100 over the whole height.
class UiHostListboxTest : public testing::Test {
 protected:
  UiHostListboxTest() : ui_(1920, 1080) {
    list_ = test::MakeTextList(ui_.GetManager(), &ui_.GetWorkspace(), 100.0f, 100.0f);
    list_->SetStyle(test::UniformStyle(3, 31, 10.0f, 0.0f).Get());
    list_->AddHandler(&events_);
    list_->AddHandler(&keys_);
  }
  ~UiHostListboxTest() override {
    list_->RemoveHandler(&keys_);
    list_->RemoveHandler(&events_);
  }

  void Fill(int rows) {
    for (int i = 0; i < rows; ++i) list_->AddItem("row", nullptr, 0, -1);
    ui_.OnFrame();
  }
  void Click(int x, int y) {
    ui_.OnMouseMove(x, y);
    ui_.OnMouseButton(platform::kUiMouseLeft, true, x, y);
    ui_.OnMouseButton(platform::kUiMouseLeft, false, x, y);
  }

  UiHost ui_;
  RefPtr<TextListboxWidget> list_;
  test::ListEvents events_;
  KeyEvents keys_;
};

TEST_F(UiHostListboxTest, AClickSelectsTheRowUnderItAndTheWheelSteps) {
  Fill(8);
  ASSERT_FLOAT_EQ(list_->GetItemsHeight(), 100.0f);
  Click(50, 50);  // rows of the title-row rule: 100 / 5 + 2 = 22 pixels
  EXPECT_EQ(list_->GetSelectedRow(), 2);
  Click(50, 99);
  EXPECT_EQ(list_->GetSelectedRow(), 4);
  ui_.OnMouseWheel(-1.0f, 50, 50);
  EXPECT_EQ(list_->GetSelectedRow(), 5);
  EXPECT_EQ(list_->GetFirstRow(), 1) << "the new row is scrolled into view";
  ui_.OnMouseWheel(1.0f, 50, 50);
  EXPECT_EQ(list_->GetSelectedRow(), 4);
  EXPECT_EQ(events_.selections.front(), (Selection{2, 0, -1, -1}));
  // Rows outside the list neither scroll nor select.
  list_->EnsureVisible(-1);
  list_->EnsureVisible(8);
  list_->SelectRow(8);
  EXPECT_EQ(list_->GetFirstRow(), 1);
  EXPECT_EQ(list_->GetSelectedRow(), 4);
  ui_.OnFrame();
}

TEST_F(UiHostListboxTest, DraggingTheThumbScrollsByRows) {
  Fill(20);  // 20-pixel rows, five showing: a thumb of a quarter of the track
  ASSERT_FLOAT_EQ(list_->GetThumbSize(), 0.25f);
  ui_.OnMouseMove(95, 10);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 95, 10);
  EXPECT_TRUE(list_->IsThumbDragging());
  ui_.OnMouseMove(95, 200);  // held past the list: still the list's
  EXPECT_EQ(list_->GetFirstRow(), 15);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 95, 200);
  EXPECT_FALSE(list_->IsThumbDragging());
  EXPECT_EQ(events_.slider_values.back(), 1.0f);
  EXPECT_TRUE(events_.selections.empty()) << "the thumb selects nothing";
  // A click on the track centres the thumb there.
  Click(95, 50);
  EXPECT_FLOAT_EQ(list_->GetScrollPosition(), 0.5f);
  EXPECT_EQ(list_->GetFirstRow(), 8);  // 15 x 0.5 to the nearest row
}

TEST_F(UiHostListboxTest, AThumbWithNoRoomToMoveStaysAtTheTop) {
  Fill(1);
  ASSERT_FLOAT_EQ(list_->GetThumbSize(), 1.0f);
  ui_.OnMouseMove(95, 50);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 95, 50);
  ui_.OnMouseMove(95, 50);
  ui_.OnMouseMove(95, 70);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 95, 70);
  ASSERT_FALSE(events_.slider_values.empty());
  for (float value : events_.slider_values) EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(list_->GetFirstRow(), 0);
  ui_.OnFrame();
}

TEST_F(UiHostListboxTest, KeysGoOutAsKeyDownAndArrowsMoveTheSelectionWithoutWrapping) {
  Fill(3);
  ui_.GetWorkspace().SetFocusedWidget(list_.Get(), true);
  ui_.OnKey(30, true);
  EXPECT_EQ(keys_.keys, (std::vector<uint32_t>{30}));
  ui_.OnArrow(platform::UiArrow::kDown);
  ui_.OnArrow(platform::UiArrow::kDown);
  ui_.OnArrow(platform::UiArrow::kDown);
  ui_.OnArrow(platform::UiArrow::kDown);  // the last row: no wrap
  EXPECT_EQ(list_->GetSelectedRow(), 2);
  ui_.OnArrow(platform::UiArrow::kUp);
  EXPECT_EQ(list_->GetSelectedRow(), 1);
  EXPECT_EQ(events_.selections.size(), 4u);
  // Losing the focus gives the keyboard back.
  ui_.GetWorkspace().SetFocusedWidget(nullptr, true);
  ui_.OnKey(31, true);
  EXPECT_EQ(keys_.keys.size(), 1u);
}

}  // namespace
}  // namespace tsr
