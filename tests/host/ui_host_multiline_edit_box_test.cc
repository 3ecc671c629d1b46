// The multi-line edit box driven through the host's mouse, key and character input, as a window
// delivers it.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/edit_box_test_input.h"
#include "host/ui_host.h"
#include "platform/clipboard.h"
#include "platform/input_manager.h"
#include "platform/widget_font.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/text/edit/multiline_edit_box_widget.h"

namespace tsr {
namespace {

constexpr uint32_t Key(InputKey key) {
  return static_cast<uint32_t>(key);
}

// One 400 x 300 box at (0, 0) of a window whose layout units are pixels, its text at 24 px.
class UiHostMultilineEditBoxTest : public testing::Test {
 protected:
  UiHostMultilineEditBoxTest() : ui_(1920, 1080) {
    WidgetSlotPtr slot(new FrameWidgetSlot(0.0f, 0.0f, 400.0f, 300.0f));
    RefPtr<Widget> made =
        ui_.GetManager().CreateWidget(MultilineEditBoxWidget::kClassHash, &ui_.GetWorkspace(),
                                      &slot, WidgetFlags::VISIBLE, nullptr, 0);
    box_ = RefPtr<MultilineEditBoxWidget>(ItemCast<MultilineEditBoxWidget>(made.Get()));
    box_->GetFontProperties().SetFont(ui_.GetDefaultFont());
    box_->AddHandler(&events_);
    ui_.OnFrame();
  }
  ~UiHostMultilineEditBoxTest() override { box_->RemoveHandler(&events_); }

  // Shows `text`, lays it out and clicks at its end: focused and writing.
  void Start(const char* text) {
    box_->SetText(text);
    ui_.OnFrame();
    test::Click(ui_, 390, 290);
    ASSERT_EQ(ui_.GetInput().GetKeyboardListener(), box_.Get());
    ASSERT_TRUE(box_->IsInWriteMode());
    events_.changes.clear();
  }
  void Press(uint32_t key, std::initializer_list<uint32_t> modifiers = {}) {
    test::Press(ui_, key, modifiers);
  }
  void Paste(const char* text) {
    ASSERT_TRUE(platform::PutClipboardText(text, std::char_traits<char>::length(text)));
    Press(platform::kUiKeyV, {platform::kUiKeyLeftCtrl});
  }
  std::u16string Text() const { return std::u16string(box_->GetText().sv()); }
  // The distance from one line's top to the next's, as the box lays its lines out.
  float LineStep() const {
    const float px = box_->GetCurrentFontSize();
    return px / ui_.GetDefaultFont()->GetNativeHeight() * 2.0f + px;
  }

  UiHost ui_;
  RefPtr<MultilineEditBoxWidget> box_;
  test::EditEvents events_;
};

TEST_F(UiHostMultilineEditBoxTest, TheMaximumLengthLimitsTypingAndPasting) {
  box_->SetMaxLength(5);
  Start("abcd");
  test::Type(ui_, "ef");
  EXPECT_EQ(Text(), u"abcde") << "one character goes in, the next is refused";
  Press(Key(InputKey::kBackspace));
  Paste("xyz");
  EXPECT_EQ(Text(), u"abcdx") << "a paste of three inserts one";
  EXPECT_EQ(box_->GetCaret(), 5u);
  Paste("q");
  EXPECT_EQ(Text(), u"abcdx") << "a full box takes no paste";
  EXPECT_EQ(events_.changes, (std::vector<int>{0, 0, 0}));
}

TEST_F(UiHostMultilineEditBoxTest, LineFeedsTypedSplitLinesPastedOnesBecomeSpaces) {
  Start("ab");
  ui_.OnChar('\n');
  test::Type(ui_, "c");
  EXPECT_EQ(Text(), u"ab\nc");
  EXPECT_EQ(box_->GetLines().Count(), 2u);
  Paste("x\ny\tz");
  EXPECT_EQ(Text(), u"ab\ncx y z");
  ui_.OnChar('\r');
  EXPECT_EQ(Text(), u"ab\ncx y z") << "other control characters are not typed";
  ui_.OnKey(platform::kUiKeyEnter, true);
  EXPECT_EQ(Text(), u"ab\ncx y z") << "Enter finishes the edit without a line feed";
  EXPECT_EQ(events_.changes.back(), 1);
  // Enter leaves the caret where it was: nothing gets selected for the next character to replace.
  Press(Key(InputKey::kHome));
  ui_.OnKey(platform::kUiKeyEnter, true);
  test::Type(ui_, "!");
  EXPECT_EQ(Text(), u"ab\n!cx y z");

  // The same text again changes nothing.
  events_.changes.clear();
  box_->SetText("ab\n!cx y z");
  EXPECT_TRUE(events_.changes.empty());
}

TEST_F(UiHostMultilineEditBoxTest, UpAndDownKeepTheColumnOrLandAtTheLineEnd) {
  Start("abc\n0123456789\nxy");
  Press(Key(InputKey::kUp));
  Press(Key(InputKey::kHome));
  ASSERT_EQ(box_->GetCaret(), 4u);
  for (int i = 0; i < 7; ++i) Press(Key(InputKey::kRight));
  Press(Key(InputKey::kUp));
  EXPECT_EQ(box_->GetCaret(), 3u) << "from column 7 onto a line of 3: its end";
  Press(Key(InputKey::kDown));
  EXPECT_EQ(box_->GetCaret(), 7u) << "column 3 of the next line";
  Press(Key(InputKey::kDown), {platform::kUiKeyLeftShift});
  EXPECT_EQ(box_->GetCaret(), 17u) << "the last line is shorter: its end";
  EXPECT_EQ(box_->GetAnchor(), 7u) << "Shift keeps the anchor";
  EXPECT_EQ(box_->GetSelectedText(), u"3456789\nxy");

  // On the last line Down moves to the end only after a final line feed.
  Press(Key(InputKey::kHome));
  Press(Key(InputKey::kDown));
  EXPECT_EQ(box_->GetCaret(), 15u);
  Start("ab\n");
  Press(Key(InputKey::kHome), {platform::kUiKeyLeftCtrl});
  Press(Key(InputKey::kDown));
  EXPECT_EQ(box_->GetCaret(), 3u);
}

TEST_F(UiHostMultilineEditBoxTest, ClicksPutTheCaretOnTheirLine) {
  Start("abc\n\nxyz");
  const float step = LineStep();
  test::Click(ui_, 200, static_cast<int>(step * 3.5f));
  EXPECT_EQ(box_->GetCaret(), 8u) << "below the last line: the text end";
  test::Click(ui_, 200, static_cast<int>(step * 1.5f));
  EXPECT_EQ(box_->GetCaret(), 4u) << "an empty line: its start";
  test::Click(ui_, 0, static_cast<int>(step * 2.5f));
  EXPECT_EQ(box_->GetCaret(), 5u) << "left of the first unit: the line start";
  test::Click(ui_, 399, static_cast<int>(step * 0.5f));
  EXPECT_EQ(box_->GetCaret(), 3u) << "right of the line: its end";

  // A drag from the first line into the third selects across lines, and copies.
  ui_.OnMouseButton(platform::kUiMouseLeft, true, 0, static_cast<int>(step * 0.5f));
  ui_.OnMouseMove(399, static_cast<int>(step * 2.5f));
  ui_.OnMouseButton(platform::kUiMouseLeft, false, 399, static_cast<int>(step * 2.5f));
  EXPECT_EQ(box_->GetSelectedText(), u"abc\n\nxyz");
  ASSERT_TRUE(platform::PutClipboardText("x", 1));
  Press(platform::kUiKeyC, {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(test::ClipboardText(), "abc\n\nxyz");
}

TEST_F(UiHostMultilineEditBoxTest, FocusLossEndsWritingButKeepsTheCaret) {
  Start("hello world");
  Press(Key(InputKey::kBackspace), {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(Text(), u"hello ");
  Press(Key(InputKey::kHome));
  Press(Key(InputKey::kDelete), {platform::kUiKeyLeftCtrl});
  EXPECT_EQ(Text(), u"");
  box_->SetText("one two");
  Press(Key(InputKey::kEnd));
  ui_.GetWorkspace().SetFocusedWidget(nullptr, true);
  EXPECT_FALSE(box_->IsInWriteMode());
  EXPECT_EQ(box_->GetCaret(), 7u);
  EXPECT_EQ(ui_.GetInput().GetKeyboardListener(), nullptr);
  test::Type(ui_, "x");
  EXPECT_EQ(Text(), u"one two");
}

}  // namespace
}  // namespace tsr
