#include "widgets/text/edit/edit_box_widget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/input_manager.h"
#include "widgets/text/fixed_advance_font.h"

namespace tsr {
namespace {

constexpr uint32_t EditKey(InputKey key) {
  return static_cast<uint32_t>(key);
}

// The fixed-advance font, counting the units it measures.
class CountingFont : public test::FixedAdvanceFont {
 public:
  void MeasureTextWide(const char16_t* text, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle* style) override {
    measured_units += static_cast<uint64_t>(length);
    test::FixedAdvanceFont::MeasureTextWide(text, length, out, scale, style);
  }
  uint64_t measured_units = 0;
};

// A box at the origin with the fixed-advance font at its native size (each unit 12 wide), no
// style (no text border) and left alignment.
class EditBoxWidgetTest : public ::testing::Test {
 protected:
  EditBoxWidgetTest() {
    box_->GetFontProperties().SetFont(&font_);
    box_->SetFontSize(24);
    box_->SetScreenRect({0.0f, 0.0f, 400.0f, 40.0f});
  }

  CountingFont font_;
  RefPtr<EditBoxWidget> box_{new EditBoxWidget()};
};

TEST_F(EditBoxWidgetTest, AKeyThatStartsWritingEditsOneUnitAtTheCaret) {
  struct Case {
    const char* name;
    bool home_first;  // the caret moved to the start before writing began
    InputKey key;
    const char16_t* text;
    uint32_t caret;
  };
  const Case cases[] = {
      {"backspace at the end", false, InputKey::kBackspace, u"hell", 4},
      {"delete at the end", false, InputKey::kDelete, u"hello", 5},
      {"backspace at the start", true, InputKey::kBackspace, u"hello", 0},
      {"delete at the start", true, InputKey::kDelete, u"ello", 0},
  };
  for (const Case& c : cases) {
    box_->OnInputFinished();  // out of write mode
    box_->SetText("hello");   // caret and anchor at the end
    if (c.home_first) box_->OnKeyDown(EditKey(InputKey::kHome), 0);
    ASSERT_FALSE(box_->IsInWriteMode()) << c.name;
    box_->OnKeyDown(EditKey(c.key), 0);
    EXPECT_TRUE(box_->IsInWriteMode()) << c.name;
    EXPECT_EQ(box_->GetInputText(), c.text) << c.name;
    EXPECT_EQ(box_->GetCaret(), c.caret) << c.name;
    EXPECT_EQ(box_->GetAnchor(), c.caret) << c.name;
  }
  // A key in write mode still deletes a selection whole.
  box_->SetText("hello");
  box_->ActivateWriteMode();
  box_->OnKeyDown(EditKey(InputKey::kLeft), kKeyModifierShift);
  box_->OnKeyDown(EditKey(InputKey::kLeft), kKeyModifierShift);
  box_->OnKeyDown(EditKey(InputKey::kBackspace), 0);
  EXPECT_EQ(box_->GetInputText(), u"hel");
}

TEST_F(EditBoxWidgetTest, ACaretGoesBeforeTheUnitWhoseMiddleIsRightOfTheClick) {
  box_->SetText("abcdefgh");
  struct Case {
    float x;
    uint32_t caret;
  };
  // Units are 12 wide: their middles lie at 6, 18, 30, ...; past the text the end.
  for (const Case& c : {Case{-5.0f, 0}, Case{5.9f, 0}, Case{6.0f, 1}, Case{17.0f, 1},
                        Case{19.0f, 2}, Case{89.0f, 7}, Case{90.0f, 8}, Case{500.0f, 8}}) {
    EXPECT_EQ(box_->CaretIndexAt(c.x), c.caret) << c.x;
  }
  box_->SetObfuscationChar('*');  // the shown text counts, one star a unit
  EXPECT_EQ(box_->CaretIndexAt(19.0f), 2u);
}

TEST_F(EditBoxWidgetTest, AClickInALongTextMeasuresLogarithmicallyManyPrefixes) {
  const std::string text(EditBoxWidget::kMaxTextLength, 'w');
  box_->SetText(text.c_str());
  box_->SetScreenRect({0.0f, 0.0f, 1.0e7f, 40.0f});
  const uint64_t length = EditBoxWidget::kMaxTextLength;
  for (const uint32_t unit : {0u, 1u, 40000u, EditBoxWidget::kMaxTextLength - 1}) {
    font_.measured_units = 0;
    // Right of the middle of `unit`: the caret goes after it.
    EXPECT_EQ(box_->CaretIndexAt(12.0f * static_cast<float>(unit) + 7.0f), unit + 1) << unit;
    // The whole text once, then two prefixes for each of about 17 halvings.
    EXPECT_LE(font_.measured_units, length * 40) << unit;
  }
}

}  // namespace
}  // namespace tsr
