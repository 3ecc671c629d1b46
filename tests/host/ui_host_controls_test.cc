// The combo box, the slider and the progress bar driven through the host's mouse input, as a
// window delivers it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/ui_host.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/imageset/image_set.h"
#include "widgets/library/button_widget.h"
#include "widgets/library/checkbox_widget.h"
#include "widgets/library/controls/progress_bar_widget.h"
#include "widgets/library/controls/slider_widget.h"
#include "widgets/library/controls/xcombobox_widget.h"
#include "widgets/library/library_ui.h"

namespace tsr {
namespace {

// The change events a widget raises: (finished, x) of each; and its clicks' buttons.
class Changes : public WidgetEventHandler {
 public:
  // Returning false leaves the event unhandled, so recording it does not stand in for a handler
  // that takes it. Events of other classes are ignored.
  bool OnEvent(WidgetEvent& event) override {
    if (event.IsA(WidgetEventChange::kClassHash)) {
      seen.push_back({static_cast<WidgetEventChange&>(event).finished, event.x});
    } else if (event.IsA(WidgetEventClick::kClassHash)) {
      clicks.push_back(static_cast<WidgetEventClick&>(event).button);
    }
    return false;
  }
  std::vector<std::pair<int, int>> seen;
  std::vector<int> clicks;
};

// Puts a widget at the top left of a 1920 x 1080 host, so the mouse positions in the tests are
// also positions within the widget. One Changes object records the events of every widget a test
// makes.
class UiHostControlsTest : public testing::Test {
 protected:
  UiHostControlsTest() : ui_(1920, 1080) {}

  // The states and parts arguments size the uniform style and have to suit the widget kind. The
  // handler is attached before the frame runs, and that frame gives the widget its place on screen
  // before the first mouse input.
  template <class Kind>
  RefPtr<Kind> Make(float width, float height, int32_t states, int32_t parts) {
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, width, height));
    RefPtr<Widget> made = ui_.GetManager().CreateWidget(Kind::kClassHash, &ui_.GetWorkspace(),
                                                        &slot, WidgetFlags::VISIBLE, nullptr, 0);
    RefPtr<Kind> widget(ItemCast<Kind>(made.Get()));
    widget->SetStyle(test::UniformStyle(states, parts, 10.0f, 10.0f).Get());
    widget->AddHandler(&changes_);
    widgets_.emplace_back(made);
    ui_.OnFrame();
    return widget;
  }
  // Moves first, so that the widget under the point is known to be hovered when the press arrives;
  // press and release share one point.
  void Click(int x, int y) {
    ui_.OnMouseMove(x, y);
    ui_.OnMouseButton(platform::kUiMouseLeft, true, x, y);
    ui_.OnMouseButton(platform::kUiMouseLeft, false, x, y);
  }
  // Members are destroyed in reverse order, changes_ before ui_, and the host's workspace may
  // still hold the widgets at that moment. Detaching here keeps them from pointing at a handler
  // that is gone.
  ~UiHostControlsTest() override {
    for (RefPtr<Widget>& widget : widgets_) widget->RemoveHandler(&changes_);
  }

  UiHost ui_;
  Changes changes_;
  std::vector<RefPtr<Widget>> widgets_;
};

TEST_F(UiHostControlsTest, ComboBoxStepsOnArrowsAndChangesOnEveryHandledClick) {
  // Arrows 10 pixels wide: the left one takes x 0 to 20, the right one 80 to 100.
  RefPtr<XComboBoxWidget> combo = Make<XComboBoxWidget>(100.0f, 30.0f, 4, 11);
  for (const char* item : {"a", "b", "c"}) combo->AddItem(item);
  // The box starts at item 0, so a step to the left wraps round to the last of the three items, 2.
  Click(5, 15);
  EXPECT_EQ(combo->GetCurrentItem(), 2);
  EXPECT_EQ(changes_.seen.size(), 1u);
  Click(50, 15);  // on the text: a change without a step
  EXPECT_EQ(combo->GetCurrentItem(), 2);
  EXPECT_EQ(changes_.seen.size(), 2u);
  // A step to the right from item 2 wraps to 0 and is the third change.
  Click(95, 15);
  EXPECT_EQ(combo->GetCurrentItem(), 0);
  // Released off the arrow it went down on: nothing.
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 5, 15);
  ui_.OnMouseMove(50, 15);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 50, 15);
  EXPECT_EQ(combo->GetCurrentItem(), 0);
  EXPECT_EQ(changes_.seen.size(), 3u);
  ui_.OnFrame();

  // The arrows step only once Enter (SELECT) made it active.
  ui_.GetWorkspace().SetFocusedWidget(combo.Get(), true);
  ui_.OnArrow(platform::UiArrow::kRight);
  EXPECT_FALSE(combo->IsActive());
  ui_.OnKey(platform::kUiKeyEnter, true);
  ui_.OnKey(platform::kUiKeyEnter, false);
  EXPECT_TRUE(combo->IsActive());
  // The same arrow that had no effect before Enter now steps from 0 to 1.
  ui_.OnArrow(platform::UiArrow::kRight);
  EXPECT_EQ(combo->GetCurrentItem(), 1);
  ui_.OnFrame();
}

// The current index has to stay usable while items disappear beneath it: -1 selects the last item,
// removing an index that does not exist is harmless, and an empty box reports item 0.
TEST_F(UiHostControlsTest, ComboBoxNeverStepsOrDrawsPastItsItems) {
  RefPtr<XComboBoxWidget> combo = Make<XComboBoxWidget>(100.0f, 30.0f, 4, 11);
  for (const char* item : {"a", "b", "c"}) combo->AddItem(item);
  combo->SetCurrentItem(-1);
  EXPECT_EQ(combo->GetCurrentItem(), 2);
  combo->RemoveItem(2);
  combo->RemoveItem(7);
  ui_.OnFrame();  // draws the last item there is
  // Two items are left, so the step goes from index 1 to 0.
  Click(95, 15);
  EXPECT_EQ(combo->GetCurrentItem(), 0) << "from the last item, wrapped";
  combo->ClearAll();
  ui_.OnFrame();
  // With no items there is nothing to step to or wrap around; the click must leave the box empty.
  Click(95, 15);
  EXPECT_EQ(combo->GetNumItems(), 0);
  combo->SetCurrentItem(5);
  EXPECT_EQ(combo->GetCurrentItem(), 0);
}

// The 200 pixels of the slider span 0 to 100, so x 50 is 25, or 2.5 steps of 10. A half step
// rounds to the even neighbour, which is why 2.5 goes down to 2 while 7.5 goes up to 8.
TEST_F(UiHostControlsTest, SliderSnapsPressesToStepsAndReportsDragsAndTheRelease) {
  RefPtr<SliderWidget> slider = Make<SliderWidget>(200.0f, 32.0f, 3, 18);
  slider->SetStep(10.0f);
  ui_.OnMouseMove(50, 10);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 50, 10);
  EXPECT_EQ(slider->GetCurrent(), 20.0f);  // 2.5 steps to the even 2
  ui_.OnMouseMove(150, 10);
  EXPECT_EQ(slider->GetCurrent(), 80.0f);  // 7.5 steps to 8
  // 152 is 76, or 7.6 steps, which still snaps to 80. The value does not move, yet the drag is
  // reported below.
  ui_.OnMouseMove(152, 10);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 152, 10);
  ui_.OnMouseMove(10, 10);  // released: moves change nothing
  EXPECT_EQ(slider->GetCurrent(), 80.0f);
  // Each pair is (finished, mouse x). The press and both moves are unfinished changes, the release
  // is the finished one, and the move to x 10 after it adds nothing.
  EXPECT_EQ(changes_.seen,
            (std::vector<std::pair<int, int>>{{0, 50}, {0, 150}, {0, 152}, {1, 152}}));
  ui_.OnFrame();

  // Setting the value from code clamps it to the maximum of 100 and raises no change: the count
  // stays at four.
  slider->SetCurrent(150.0f);
  EXPECT_EQ(slider->GetCurrent(), 100.0f);
  EXPECT_EQ(changes_.seen.size(), 4u);
  EXPECT_TRUE(test::SizeIs(slider->Measure({10.0f, 10.0f}, 3), 256.0f, 32.0f));
}

// Snapping divides by the step and a position divides by the length, so a zero in either must not
// turn the value into NaN or infinity.
TEST_F(UiHostControlsTest, SliderWithoutAStepOrALengthStaysANumber) {
  RefPtr<SliderWidget> slider = Make<SliderWidget>(200.0f, 32.0f, 3, 18);
  slider->SetStep(0.0f);
  Click(33, 10);
  // Without a step the position is used as it is: 33 / 200 * 100 = 16.5.
  EXPECT_FLOAT_EQ(slider->GetCurrent(), 16.5f);
  slider->SetStep(-5.0f);
  Click(100, 10);
  EXPECT_FLOAT_EQ(slider->GetCurrent(), 50.0f);
  slider->SetVertical(true);
  // A vertical slider is measured along its height, which is zero here; the value falls back to 0.
  slider->SetScreenRect({0.0f, 0.0f, 200.0f, 0.0f});
  EXPECT_EQ(slider->ValueAt(10, 10), 0.0f);
}

// The bar asks for no room of its own, whatever it is offered. SetCurrent clamps to the range 0 to
// 100, but lowering the maximum afterwards does not clamp again, so drawing has to cope with a
// value of 100 over a maximum of 50.
TEST_F(UiHostControlsTest, ProgressBarMeasuresNothingAndKeepsItsValueInRange) {
  RefPtr<ProgressBarWidget> bar = Make<ProgressBarWidget>(200.0f, 20.0f, 2, 18);
  EXPECT_TRUE(test::SizeIs(bar->Measure({100.0f, 100.0f}, 3), 0.0f, 0.0f));
  bar->SetCurrent(-5.0f);
  EXPECT_EQ(bar->GetCurrent(), 0.0f);
  bar->SetCurrent(500.0f);
  EXPECT_EQ(bar->GetCurrent(), 100.0f);
  bar->SetMax(50.0f);  // the value stays; the bar is drawn full
  EXPECT_EQ(bar->GetCurrent(), 100.0f);
  ui_.OnFrame();
}

TEST_F(UiHostControlsTest, CheckBoxTogglesOnTheLeftPressAndOnlyClicksOnTheRight) {
  RefPtr<CheckBoxWidget> box = Make<CheckBoxWidget>(100.0f, 20.0f, 4, 9);
  box->SetText("Errors");
  ui_.OnMouseMove(5, 5);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 5, 5);
  EXPECT_TRUE(box->IsChecked()) << "before the release";
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 5, 5);
  // The left click arrives with button 0, and the toggle raised one change. The right button below
  // adds a click with button 1 but no change.
  EXPECT_EQ(changes_.clicks, (std::vector<int>{0}));
  EXPECT_EQ(changes_.seen.size(), 1u);
  ui_.OnMouseButton(platform::kUiMouseRight, true, 5, 5);
  ui_.OnMouseButton(platform::kUiMouseRight, false, 5, 5);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(changes_.clicks, (std::vector<int>{0, 1}));
  EXPECT_EQ(changes_.seen.size(), 1u);
  ui_.OnFrame();
  box->SetFlags(WidgetFlags::DISABLED);
  // A disabled box ignores the whole click: neither its check nor the click count moves.
  Click(5, 5);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_EQ(changes_.clicks.size(), 2u);
}

// Starting from 0, four clicks give 1, 2, 0 and 1 again. Each click raises two finished changes,
// eight in all: the first carries x 0, the second the mouse's x, 3.
TEST_F(UiHostControlsTest, ThreeStateBoxCyclesWithTwoChangesPerClick) {
  RefPtr<ThreeStateCheckboxWidget> box = Make<ThreeStateCheckboxWidget>(100.0f, 5.0f, 5, 1);
  std::vector<int32_t> values;
  for (int i = 0; i < 4; ++i) {
    Click(3, 2);
    values.push_back(box->GetValue());
  }
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 0, 1}));
  ASSERT_EQ(changes_.seen.size(), 8u);
  EXPECT_EQ(changes_.seen[0], (std::pair<int, int>{1, 0}));
  EXPECT_EQ(changes_.seen[1], (std::pair<int, int>{1, 3}));
  ui_.OnFrame();  // lower than its image: squeezed to a square
}

TEST_F(UiHostControlsTest, NormalButtonsClickOnTheirOwnReleaseAndToggleButtonsOnTheLeftPress) {
  RefPtr<ButtonWidget> button = Make<ButtonWidget>(100.0f, 30.0f, 5, 9);
  Click(10, 10);
  EXPECT_EQ(changes_.clicks, (std::vector<int>{0}));
  // Released elsewhere, or another button released: no click.
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 10, 10);
  ui_.OnMouseMove(500, 500);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 500, 500);
  ui_.OnMouseMove(10, 10);
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 10, 10);
  // The release of the right button does not complete a press of the left one, so the count stays
  // at one.
  ui_.OnMouseButton(platform::kUiMouseRight, false, 10, 10);
  EXPECT_EQ(changes_.clicks, (std::vector<int>{0}));
  // Ends the press still held from above before the type changes; the list is then cleared so that
  // the toggle clicks are counted from zero.
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 10, 10);

  button->SetSwitchType(ButtonWidget::kSwitchToggle);
  changes_.clicks.clear();
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 10, 10);
  EXPECT_TRUE(button->GetState()) << "on the press";
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 10, 10);
  ui_.OnMouseButton(platform::kUiMouseRight, true, 10, 10);
  ui_.OnMouseButton(platform::kUiMouseRight, false, 10, 10);
  EXPECT_TRUE(button->GetState()) << "the right button clicks without a toggle";
  EXPECT_EQ(changes_.clicks, (std::vector<int>{0, 1}));

  // Enter (SELECT) on the focused button clicks every type.
  ui_.GetWorkspace().SetFocusedWidget(button.Get(), true);
  for (int32_t type :
       {ButtonWidget::kSwitchNormal, ButtonWidget::kSwitchOnce, ButtonWidget::kSwitchToggle}) {
    button->SetSwitchType(type);
    ui_.OnKey(platform::kUiKeyEnter, true);
    ui_.OnKey(platform::kUiKeyEnter, false);
  }
  // Two clicks from the mouse on the toggle button and one from Enter for each of the three types.
  EXPECT_EQ(changes_.clicks.size(), 5u);
}

// A button style whose images tell their state: the image of state s spans u from s / 10 to
// s / 10 + 0.05 in every part.
RefPtr<WidgetStyle> StateTellingStyle() {
  RefPtr<ImageSet> set(new ImageSet());
  RefPtr<WidgetStyle> style(new WidgetStyle(ButtonWidget::kFocus + 1, 9));
  style->SetImageSet(set.Get());
  for (int32_t state = 0; state <= ButtonWidget::kFocus; ++state) {
    // State 2, for example, spans 0.2 to 0.25. The gap up to 0.3 keeps the right edge of one state
    // from being read as the left edge of the next.
    const float u = static_cast<float>(state) / 10.0f;
    const int32_t image = set->AddImage(("state" + std::to_string(state)).c_str(),
                                        ImageSetEntry{0, u, 0.0f, u + 0.05f, 1.0f, 10.0f, 10.0f});
    for (int32_t part = 0; part < 9; ++part) style->SetStateImage(state, part, image);
  }
  return style;
}

// The states whose images one draw of the widget used.
std::set<int32_t> DrawnStates(Widget& widget) {
  // The draw state is shared between draws, so it is reset first to keep earlier frames out of the
  // result.
  ResetWidgetDrawState();
  test::RecordingWidgetRenderer renderer;
  WidgetDrawContext context;
  context.renderer = &renderer;
  // Larger than the widget, so that clipping removes no vertices.
  context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
  widget.Draw(&context);
  // The context is closed before the vertices are read, since a batch may still be open when Draw
  // returns.
  context.EndPrimitive();
  context.EndAndReleaseFont();
  std::set<int32_t> states;
  for (const WidgetVertex& vertex : renderer.drawn) {
    // Turns u back into its state: 0.2 gives 2.01 and 0.25 gives 2.51, both cut to 2. The added
    // 0.01 covers float rounding, where a left edge could otherwise land just below its whole
    // number.
    states.insert(static_cast<int32_t>(vertex.u * 10.0f + 0.01f));
  }
  return states;
}

TEST_F(UiHostControlsTest, ButtonSetStateDrawsPushedWithoutTheHoverOverlay) {
  RefPtr<ButtonWidget> button = Make<ButtonWidget>(100.0f, 30.0f, 5, 9);
  ui_.OnMouseMove(10, 10);  // hovered
  // The checked results, false here and true for the call below, match the pushed state as it was
  // before each call.
  EXPECT_FALSE(button->SetState(true));
  EXPECT_FALSE(button->GetState()) << "a normal button's state is the mouse's";
  EXPECT_EQ(button->GetVisualState(0), ButtonWidget::kPushed);
  ui_.OnMouseMove(500, 500);
  EXPECT_TRUE(button->SetState(false));
  EXPECT_EQ(button->GetVisualState(0), ButtonWidget::kNormal);
  EXPECT_EQ(ui_.GetManager().GetHighlightAlpha(button.Get()), 0u);
  ui_.OnMouseMove(10, 10);
  // The highlight's alpha sits in the top byte: fully opaque while hovered, and the whole value is
  // zero once the mouse is away.
  EXPECT_EQ(ui_.GetManager().GetHighlightAlpha(button.Get()) >> 24, 255u);
  ui_.OnFrame();

  // Hovered: Normal with the Highlight overlay, but Pushed alone once the state is set.
  button->SetStyle(StateTellingStyle().Get());
  EXPECT_EQ(DrawnStates(*button),
            (std::set<int32_t>{ButtonWidget::kNormal, ButtonWidget::kHighlight}));
  // The mouse still hovers at (10, 10), so the missing Highlight comes from the pushed state and
  // not from the mouse having left.
  button->SetState(true);
  EXPECT_EQ(DrawnStates(*button), (std::set<int32_t>{ButtonWidget::kPushed}));
}

}  // namespace
}  // namespace tsr
