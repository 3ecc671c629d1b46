// The single-line edit box driven through the host's mouse, key and character input, as a
// window delivers it.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/edit_box_test_input.h"
#include "host/ui_host.h"
#include "platform/clipboard.h"
#include "platform/input_manager.h"
#include "platform/widget_font.h"
#include "widgets/events/widget_event.h"
#include "widgets/events/widget_event_handler.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/library/library_ui.h"
#include "widgets/text/edit/edit_box_widget.h"

namespace tsr {
namespace {

constexpr uint32_t kBackspace = static_cast<uint32_t>(InputKey::kBackspace);
constexpr uint32_t kLeft = static_cast<uint32_t>(InputKey::kLeft);
constexpr uint32_t kRight = static_cast<uint32_t>(InputKey::kRight);
constexpr uint32_t kHome = static_cast<uint32_t>(InputKey::kHome);
constexpr uint32_t kDelete = static_cast<uint32_t>(InputKey::kDelete);

using test::ClipboardText;
using test::EditEvents;

// One 400 x 40 box at (0, 0) of a window whose layout units are pixels; its style's frame parts
// are 10 wide.
class UiHostEditBoxTest : public testing::Test {
 protected:
  UiHostEditBoxTest() : ui_(1920, 1080) {
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, 400.0f, 40.0f));
    RefPtr<Widget> made = ui_.GetManager().CreateWidget(
        EditBoxWidget::kClassHash, &ui_.GetWorkspace(), &slot, WidgetFlags::VISIBLE, nullptr, 0);
    box_ = RefPtr<EditBoxWidget>(ItemCast<EditBoxWidget>(made.Get()));
    box_->SetStyle(test::UniformStyle(3, 9, 10.0f, 10.0f).Get());
    box_->GetFontProperties().SetFont(ui_.GetDefaultFont());
    box_->AddHandler(&events_);
    ui_.OnFrame();
  }
  ~UiHostEditBoxTest() override { box_->RemoveHandler(&events_); }

  // A left click on the box: it takes the focus and the keyboard, and starts writing.
  void Click(int x) { test::Click(ui_, x, 20); }
  void Type(const char* text) { test::Type(ui_, text); }
  void Press(uint32_t key, std::initializer_list<uint32_t> modifiers = {}) {
    test::Press(ui_, key, modifiers);
  }
  std::u16string Text() const { return box_->GetInputText(); }

  UiHost ui_;
  RefPtr<EditBoxWidget> box_;
  EditEvents events_;
};

TEST_F(UiHostEditBoxTest, TypingAndWordKeysEditTheText) {
  Click(200);
  ASSERT_EQ(ui_.GetInput().GetKeyboardListener(), box_.Get());
  box_->ActivateWriteMode();
  Type("hello world");
  Press(kBackspace, {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(Text(), u"hello ");
  EXPECT_EQ(events_.changes, std::vector<int>(12, 0));

  box_->SetText("hello world");
  Press(kHome);
  Press(kRight, {platform::kUiKeyRightCtrl});
  EXPECT_EQ(box_->GetCaret(), 6u);
  Press(kHome);
  Press(kDelete, {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(Text(), u"world");

  // Shift keeps the anchor: the selection is replaced by the next character.
  box_->SetText("hello");
  box_->ActivateWriteMode();
  Press(kLeft, {platform::kUiKeyLeftShift});
  EXPECT_EQ(box_->GetCaret(), 4u);
  EXPECT_EQ(box_->GetAnchor(), 5u);
  Type("p");
  EXPECT_EQ(Text(), u"hellp");
  // Space, as a window sends it (the key, then its character), types in the middle.
  Press(kLeft);
  ui_.OnKey(platform::kUiKeySpace, true);
  ui_.OnChar(' ');
  EXPECT_EQ(Text(), u"hell p");
  ui_.OnKey(platform::kUiKeyEnter, true);
  EXPECT_EQ(events_.changes.back(), 1) << "Enter finishes the edit";
}

TEST_F(UiHostEditBoxTest, KeyPressHandlersPasteAndTheVisibleLimit) {
  Click(200);
  events_.refused = 'q';
  Type("aqb");
  EXPECT_EQ(Text(), u"ab") << "the handler took the q";

  box_->SetText("");
  box_->ActivateWriteMode();
  ASSERT_TRUE(platform::PutClipboardText("a\tb", 3));
  Press(platform::kUiKeyV, {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(Text(), u"a b");

  // Typing stops short of the box's width; a paste does not.
  box_->SetText("");
  box_->ActivateWriteMode();
  box_->SetLimitVisible(true);
  for (int i = 0; i < 200; ++i) ui_.OnChar('W');
  const size_t typed = Text().size();
  EXPECT_GT(typed, 3u);
  EXPECT_LT(typed, 200u);
  const std::string pasted(50, 'W');
  ASSERT_TRUE(platform::PutClipboardText(pasted.data(), pasted.size()));
  Press(platform::kUiKeyV, {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(Text().size(), typed + 50);
}

TEST_F(UiHostEditBoxTest, APasswordShowsStarsAndIsNeverCopied) {
  box_->SetObfuscationChar('*');
  Click(200);
  Type("hunter");
  EXPECT_EQ(box_->GetDisplayText(), u"******");
  EXPECT_EQ(Text(), u"hunter");

  // A click right of the middle of the third star puts the caret after it. The text starts
  // right of the 10-wide frame part.
  WidgetFont* font = ui_.GetDefaultFont();
  ASSERT_NE(font, nullptr);
  const float scale = 24.0f / font->GetNativeHeight();
  WidgetTextSize two{};
  WidgetTextSize three{};
  font->MeasureTextWide(u"**", 2, two, scale, nullptr);
  font->MeasureTextWide(u"***", 3, three, scale, nullptr);
  const float middle = 10.0f + (two.width + three.width) * 0.5f;
  ui_.OnMouseButton(platform::kUiMouseLeft, true, static_cast<int>(middle) + 2, 20);
  ui_.OnMouseButton(platform::kUiMouseLeft, false, static_cast<int>(middle) + 2, 20);
  EXPECT_EQ(box_->GetCaret(), 3u);

  // Selected whole by a double click, the password still does not reach the clipboard.
  Press(static_cast<uint32_t>(InputKey::kEnd));
  Type("2");
  ASSERT_TRUE(platform::PutClipboardText("x", 1));
  ui_.OnDoubleClick(platform::kUiMouseLeft, 100, 20);
  EXPECT_EQ(box_->GetSelectedText(), u"");
  Press(platform::kUiKeyC, {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(ClipboardText(), "x");

  // The same steps on a plain box copy the text.
  box_->SetObfuscationChar(0);
  ui_.OnDoubleClick(platform::kUiMouseLeft, 100, 20);
  Press(platform::kUiKeyC, {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(ClipboardText(), "hunter2");
}

}  // namespace
}  // namespace tsr
