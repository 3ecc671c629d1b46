/*
 * Checks the text widget from its setters through layout to drawing. Setters are judged by the
 * stored value and by how far the workspace's layout queue grows, which shows whether a change
 * asked for a new layout. Layout tests give the widget a rectangle, call BuildLines and read back
 * the font size and lines, and the drawing test then reads the positions the fixed-advance font
 * recorded. Creation through the manager is covered last, including the cases that must yield no
 * widget.
 */
#include "widgets/text/text_widget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "config/strings/string_tables.h"
#include "reflection/containers/base_container.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/text_widget_class.h"
#include "widgets/widget_test_kinds.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// A manager that knows the text widget class and translates "#greet" to "Hello", with a
// workspace to queue layout passes in.
class TextWidgetTest : public ::testing::Test {
 protected:
  // Variables are registered before a class is added or makes a container. The two arrays are
  // parallel: the id at an index belongs to the text at the same index, so each push to one needs
  // a push to the other.
  void SetUp() override {
    text_class_.RegisterVariables(nullptr, nullptr);
    manager_.GetWidgetClasses()->AddClass(&text_class_);
    runtime_class_.RegisterVariables(nullptr, nullptr);
    RefPtr<BaseContainer> runtime = runtime_class_.CreateContainer(ResourceName());
    runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::ids_index)
        ->Push(DynStringBase("greet"));
    runtime->GetWritableArray<VariableType::kStringArray>(StringTableRuntimeClass::texts_index)
        ->Push(DynStringBase("Hello"));
    ASSERT_TRUE(manager_.GetLocalizationTable()->AddRuntimeTable(runtime.Get()));
  }

  // Relies on SetUp having added the text widget class to the manager; without a class for the
  // kind, the result is null.
  RefPtr<TextWidget> MakeText() {
    return CreateTextWidget(manager_, workspace_.Get(), nullptr, WidgetFlags::VISIBLE, nullptr, 0);
  }

  static std::u16string Shown(const TextWidget& text) {
    return std::u16string(text.GetText().sv());
  }

  // Before the widgets, which hold references to it until the workspace goes.
  test::FixedAdvanceFont font_;
  WidgetManager manager_;
  TextWidgetClass text_class_{"TextWidgetClass", nullptr};
  StringTableRuntimeClass runtime_class_{"StringTableRuntime", nullptr};
  RefPtr<WorkspaceWidget> workspace_{new WorkspaceWidget()};
};

TEST_F(TextWidgetTest, SetTextTranslatesAndInvalidatesOnlyWhenTheShownTextChanges) {
  RefPtr<TextWidget> text = MakeText();
  ASSERT_NE(text.Get(), nullptr);
  // Creating the widget may have queued a layout already. The pass is run first and the count
  // taken afterwards, so the checks compare against a baseline and not against zero.
  workspace_->ProcessLayoutQueue();
  const uint32_t queued = workspace_->GetLayoutQueue().Count();

  text->SetText("#greet");
  EXPECT_EQ(Shown(*text), u"Hello");
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 1);
  text->SetText("#greet");
  text->SetText("Hello");  // another source text, the same shown text
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 1);
  // A doubled "#" stands for one literal "#" and does not start a lookup.
  text->SetText("a ## b");
  EXPECT_EQ(Shown(*text), u"a # b");
  // The count grows by one for this change too, although no layout pass has run since the previous
  // one.
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued + 2);

  text->SetFlags(WidgetFlags::NO_LOCALIZATION);
  text->SetText("#greet");
  EXPECT_EQ(Shown(*text), u"#greet");
}

TEST_F(TextWidgetTest, FormatParametersAreInsertedUnlessShownAsWritten) {
  RefPtr<TextWidget> text = MakeText();
  ASSERT_NE(text.Get(), nullptr);
  // The null pointer ends the list; there is no separate count.
  const char* parameters[] = {"3", "4", nullptr};
  EXPECT_EQ(text->SetTextFormat("%1 %2", parameters), 1);
  EXPECT_EQ(Shown(*text), u"3 4");
  // The same format without parameters is another text: it is formatted again.
  text->SetText("%1 %2");
  EXPECT_NE(Shown(*text), u"3 4");

  // The flag turns off parameter insertion as well as translation, so the placeholders stay in the
  // shown text.
  text->SetFlags(WidgetFlags::NO_LOCALIZATION);
  text->SetTextFormat("%1 %2", parameters);
  EXPECT_EQ(Shown(*text), u"%1 %2");
}

TEST_F(TextWidgetTest, SizeSettersKeepTheMinimumAtMostTheDesiredSize) {
  RefPtr<TextWidget> text = MakeText();
  ASSERT_NE(text.Get(), nullptr);
  workspace_->ProcessLayoutQueue();
  const uint32_t queued = workspace_->GetLayoutQueue().Count();
  text->SetExactFontSize(TextWidget::kDefaultFontSize);
  EXPECT_EQ(workspace_->GetLayoutQueue().Count(), queued);  // nothing changed

  // The minimum may not exceed the desired size, and the setter called last wins: a minimum of 30
  // pulls the desired size up to 30, then a desired size of 12 pulls the minimum down to 12.
  // Raising the desired size to 20 breaks no rule, so the minimum stays at 12.
  text->SetMinFontSize(30);
  EXPECT_EQ(text->GetMinFontSize(), 30);
  EXPECT_EQ(text->GetDesiredFontSize(), 30);
  text->SetDesiredFontSize(12);
  EXPECT_EQ(text->GetMinFontSize(), 12);
  EXPECT_EQ(text->GetDesiredFontSize(), 12);
  text->SetDesiredFontSize(20);
  EXPECT_EQ(text->GetMinFontSize(), 12);
  text->SetExactFontSize(16);
  EXPECT_EQ(text->GetMinFontSize(), 16);
  EXPECT_EQ(text->GetDesiredFontSize(), 16);
  EXPECT_GT(workspace_->GetLayoutQueue().Count(), queued);
}

TEST_F(TextWidgetTest, SettersRefuseNonFiniteValuesAndHoldSizesToTheirRange) {
  RefPtr<TextWidget> text = MakeText();
  ASSERT_NE(text.Get(), nullptr);
  ASSERT_TRUE(text->SetOffset({3.0f, 4.0f}));
  ASSERT_TRUE(text->SetLineSpacing(1.5f));
  text->SetRotation(0.25f);
  text->SetPivot({0.0f, 1.0f});
  for (const float bad :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity()}) {
    // One bad component refuses the whole pair. If the good one were still stored, y would become
    // 0 here instead of staying at 4.
    EXPECT_FALSE(text->SetOffset({bad, 0.0f}));
    EXPECT_FALSE(text->SetOffset({0.0f, bad}));
    EXPECT_FALSE(text->SetLineSpacing(bad));
    text->SetRotation(bad);
    text->SetPivot({bad, 0.0f});
  }
  EXPECT_EQ(text->GetOffset().x, 3.0f);
  EXPECT_EQ(text->GetOffset().y, 4.0f);
  EXPECT_EQ(text->GetLayoutStyle().line_spacing, 1.5f);
  EXPECT_EQ(text->GetRotation(), 0.25f);
  EXPECT_EQ(text->GetPivot().x, 0.0f);
  EXPECT_EQ(text->GetPivot().y, 1.0f);

  // Sizes out of range are clamped, not refused: the largest integer becomes kMaxFontSize and
  // negative values become 0.
  text->SetDesiredFontSize(INT32_MAX);
  EXPECT_EQ(text->GetDesiredFontSize(), kMaxFontSize);
  text->SetMinFontSize(INT32_MIN);
  EXPECT_EQ(text->GetMinFontSize(), 0);
  text->SetExactFontSize(-1);
  EXPECT_EQ(text->GetDesiredFontSize(), 0);
  EXPECT_EQ(text->GetMinFontSize(), 0);
}

// The text widget with the fixed-advance font (12 wide, 24 high per unit at size 24) and no
// line spacing, laid out in a `width` x `height` rectangle.
class TextWidgetLayoutTest : public TextWidgetTest {
 protected:
  // The desired size keeps its default of 24 unless min_size is larger. The rectangle is set
  // before BuildLines because the fitted size and the wrapping depend on it.
  RefPtr<TextWidget> LaidOut(const char* shown, int32_t min_size, uint32_t flags, float width,
                             float height) {
    RefPtr<TextWidget> text = MakeText();
    text->GetFontProperties().SetFont(&font_);
    text->SetFlags(flags | WidgetFlags::NO_LOCALIZATION);
    text->SetLineSpacing(0.0f);
    text->SetText(shown);
    text->SetMinFontSize(min_size);
    text->SetScreenRect({0.0f, 0.0f, width, height});
    text->BuildLines();
    return text;
  }

  // A line is a pointer and a length, so the length has to be passed on. The copies stay valid
  // when the widget lays out again.
  static std::vector<std::u16string> LineTexts(const TextWidget& text) {
    std::vector<std::u16string> out;
    for (const TextLine& line : text.GetLines()) out.emplace_back(line.text, line.length);
    return out;
  }
};

TEST_F(TextWidgetLayoutTest, BuildLinesShrinksOrWrapsToTheRectangle) {
  struct Case {
    const char* text;
    int32_t min_size;
    uint32_t flags;
    float width;
    float height;
    float size;
    std::vector<std::u16string> lines;
  };
  const uint32_t wrap = WidgetFlags::WRAP_TEXT;
  // A character is half the font size wide and a line is as high as the font size. "hello world"
  // is 11 * 12 = 132 wide at 24, so a width of 66 halves the size to 12, while a minimum of 16
  // stops it earlier and lets the text overflow. Three lines are 72 high, so a height of 36 also
  // gives 12. "ab cd" is 60 wide and wraps at 30; its two lines need 48, so a height of 40 brings
  // the size to 20.
  const Case cases[] = {
      // Twice too wide, unwrapped: proportionally down to the minimum.
      {"hello world", 10, 0, 66.0f, 100.0f, 12.0f, {u"hello world"}},
      {"hello world", 16, 0, 66.0f, 100.0f, 16.0f, {u"hello world"}},
      // Wrapped: a text that fits keeps its size and lines; one only too tall shrinks without
      // wrapping; one too wide wraps at the largest whole size that fits.
      {"ab cd", 10, wrap, 100.0f, 100.0f, 24.0f, {u"ab cd"}},
      {"ab\ncd\nef", 10, wrap, 100.0f, 36.0f, 12.0f, {u"ab", u"cd", u"ef"}},
      {"ab cd", 10, wrap, 30.0f, 100.0f, 24.0f, {u"ab", u"cd"}},
      {"ab cd", 10, wrap, 30.0f, 40.0f, 20.0f, {u"ab", u"cd"}},
      // A trailing line feed adds no line; two add one.
      {"ab\n", 24, 0, 100.0f, 100.0f, 24.0f, {u"ab"}},
  };
  for (const Case& c : cases) {
    RefPtr<TextWidget> text = LaidOut(c.text, c.min_size, c.flags, c.width, c.height);
    EXPECT_FLOAT_EQ(text->GetCurrentFontSize(), c.size) << c.text << " " << c.width;
    EXPECT_EQ(LineTexts(*text), c.lines) << c.text << " " << c.width;
  }
  RefPtr<TextWidget> text = LaidOut("ab\n\n", 24, 0, 100.0f, 100.0f);
  EXPECT_EQ(LineTexts(*text), (std::vector<std::u16string>{u"ab", u""}));
}

TEST_F(TextWidgetLayoutTest, MeasureGivesTheFittedBlockAndNeverAZeroWidth) {
  // Measure adds 0.001 to the width, which is what remains for an empty text. The same margin
  // appears in the widths below.
  RefPtr<TextWidget> empty = LaidOut("", 24, 0, 100.0f, 100.0f);
  Vector2 size = empty->Measure({100.0f, 100.0f}, 0);
  EXPECT_FLOAT_EQ(size.x, 0.001f);
  EXPECT_FLOAT_EQ(size.y, 0.0f);

  // The empty rectangle makes sure that the results come from the size passed to Measure. With 3
  // that size limits the text, which wraps at size 20; with 0 it is ignored, and the text stays on
  // one line of 5 * 12 = 60 at size 24.
  RefPtr<TextWidget> wrapped = LaidOut("ab cd", 10, WidgetFlags::WRAP_TEXT, 0.0f, 0.0f);
  size = wrapped->Measure({30.0f, 40.0f}, 3);
  EXPECT_FLOAT_EQ(size.x, 20.001f);  // two lines at 20
  EXPECT_FLOAT_EQ(size.y, 40.0f);
  size = wrapped->Measure({30.0f, 40.0f}, 0);
  EXPECT_FLOAT_EQ(size.x, 60.001f);
}

TEST_F(TextWidgetLayoutTest, DrawPlacesLinesByAlignmentInPixels) {
  workspace_->SetPixelSize(3840, 2160);  // DPI scale 2
  struct Case {
    uint32_t flags;
    std::vector<std::string> drawn;
  };
  // Each string is x, y and the number of characters. The rectangle is already in pixels, 200
  // wide, while font size and offset are doubled, so "ab" is 24 wide and the offset is 10.
  // Right-aligned, the offset moves the line inwards: 200 - 24 - 10 = 166. Centred, it is added:
  // (200 - 24) / 2 + 10 = 98.
  const Case cases[] = {
      // Lines of 24 and 12 at size 12, doubled to pixels; the offset is (5, 0) in layout units.
      {0, {"10 0 2", "10 24 1"}},
      {WidgetFlags::RALIGN, {"166 0 2", "178 24 1"}},  // 10 px from the right edge
      {WidgetFlags::CENTER, {"98 0 2", "104 24 1"}},
  };
  for (const Case& c : cases) {
    RefPtr<TextWidget> text = LaidOut("ab\nc", 12, c.flags, 200.0f, 100.0f);
    // At the default size of 24 both lines would fit the rectangle and not shrink, so the size is
    // forced to 12 and the lines are built again below.
    text->SetExactFontSize(12);
    text->SetOffset({5.0f, 0.0f});
    text->BuildLines();
    test::RecordingWidgetRenderer renderer;
    WidgetDrawContext context;
    context.renderer = &renderer;
    context.clip_rect = {0.0f, 0.0f, 4096.0f, 4096.0f};
    text->Draw(&context);
    context.EndAndReleaseFont();
    EXPECT_EQ(font_.drawn, c.drawn) << c.flags;
    // The font is shared by the cases and keeps adding to its record, so it is emptied before the
    // next one.
    font_.drawn.clear();
  }
}

TEST_F(TextWidgetTest, CreateTextWidgetMakesATextWidgetUnderTheParent) {
  RefPtr<TextWidget> made = MakeText();
  ASSERT_NE(made.Get(), nullptr);
  EXPECT_EQ(made->GetParent(), workspace_.Get());
  EXPECT_EQ(made->GetWidgetClass(), &text_class_);
  EXPECT_TRUE(made->IsVisible());
}

// A class that claims the text kind but makes frames.
class Impostor : public test::TestFrameClass {
 public:
  using TestFrameClass::TestFrameClass;
  uint32_t GetWidgetTypeId() const override { return TextWidget::kClassHash; }
};

TEST(CreateTextWidgetTest, AnythingButATextWidgetGivesNothing) {
  WidgetManager manager;
  // No class is registered for the kind yet, so there is nothing to create. The second call does
  // find a class, but the frame it makes is not a text widget, so the result must again be null
  // and not a wrongly cast pointer.
  EXPECT_EQ(CreateTextWidget(manager, nullptr, nullptr, 0, nullptr, 0).Get(), nullptr);
  Impostor claims("TextWidgetClass", nullptr);
  manager.GetWidgetClasses()->AddClass(&claims);
  EXPECT_EQ(CreateTextWidget(manager, nullptr, nullptr, 0, nullptr, 0).Get(), nullptr);
}

}  // namespace
}  // namespace tsr
