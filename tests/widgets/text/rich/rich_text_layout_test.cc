#include "widgets/text/rich/rich_text_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/process/capture_log.h"
#include "widgets/core/widget_flags.h"
#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/layout/text_line.h"
#include "widgets/text/rich/rich_text_tag_handler.h"
#include "widgets/text/rich_text_widget.h"

namespace tsr {
namespace {

// Marked-up texts parsed and laid out with the fixed-advance font (12 wide and 24 high per unit
// at size 24), no line spacing and the default sizes 24 and 24.
class RichTextLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { widget_font_.SetFont(&font_); }

  RichLayoutStyle Style(uint32_t flags, int32_t min_size = 24) const {
    RichLayoutStyle style;
    style.font = const_cast<test::FixedAdvanceFont*>(&font_);
    style.text_style = &widget_font_.style;
    style.desired_size = 24;
    style.min_size = min_size;
    style.widget_flags = flags;
    return style;
  }

  const SegmentList& Parse(std::u16string_view text, uint32_t flags = 0) {
    SegmentBuilder builder(widget_font_, flags, nullptr);
    RichTextWidget::ParseMarkup(nullptr, flags, GetRichTextTagHandler(), text, {}, builder);
    parsed_ = builder.GetSegments();
    return parsed_;
  }

  int32_t LayOut(std::u16string_view text, const RichLayoutStyle& style, Vector2 size) {
    Parse(text, style.widget_flags);
    return layout_.Relayout(style, parsed_, size);
  }

  // Each line's text, segments joined.
  std::vector<std::u32string> Lines() const {
    std::vector<std::u32string> out;
    for (uint32_t line = 0; line < layout_.GetLineCount(); ++line) {
      std::u32string joined;
      for (const Segment* segment : layout_.GetLine(line)) {
        if (segment->IsImage()) continue;
        const UcsString& codes = *static_cast<const TextSegment*>(segment)->text;
        joined.append(codes.begin(), codes.end());
      }
      out.push_back(joined);
    }
    return out;
  }

  test::FixedAdvanceFont font_;
  FontProperties widget_font_;
  SegmentList parsed_;
  RichTextLayout layout_;
};

TEST_F(RichTextLayoutTest, LinesBreakAtLineFeedsBreaksAndParagraphsOrWrap) {
  const uint32_t wrap = WidgetFlags::WRAP_TEXT;
  struct Case {
    const char16_t* text;
    uint32_t flags;
    float width;
    std::vector<std::u32string> lines;
  };
  const Case cases[] = {
      {u"plain <b>bold</b> <color name='red'>red</color>", 0, 1000.0f, {U"plain bold red"}},
      {u"", 0, 1000.0f, {U""}},
      // A closing line feed adds no line; it stays on its line.
      {u"a\n", 0, 1000.0f, {U"a\n"}},
      {u"a<br/>b", 0, 1000.0f, {U"a\n", U"b"}},
      // Unwrapped, a long line stays whole; wrapped, it breaks between words and the blanks
      // at line ends are trimmed.
      {u"aa bb cc", 0, 60.0f, {U"aa bb cc"}},
      {u"aa bb cc", wrap, 60.0f, {U"aa", U"bb", U"cc"}},
      // A paragraph at the start leaves the first line empty only when wrapping.
      {u"<p>a</p>b", 0, 1000.0f, {U"a", U"b"}},
      {u"<p>a</p>b", wrap, 1000.0f, {U"", U"a", U"b"}},
      // The next paragraph's or line's first word is not glued to the last word before it:
      // "aa bb" (60) fits in 70 though "bb" and "cccccccc" together would not.
      {u"<p>aa bb</p><p>cccccccc</p>", wrap, 70.0f, {U"", U"aa bb", U"", U"cccccccc"}},
      {u"aa bb\ncccccccc", wrap, 70.0f, {U"aa bb\n", U"cccccccc"}},
  };
  for (const Case& c : cases) {
    const int32_t last = LayOut(c.text, Style(c.flags), {c.width, 1000.0f});
    EXPECT_EQ(Lines(), c.lines) << std::u16string_view(c.text).size() << " " << c.flags;
    EXPECT_EQ(last + 1, static_cast<int32_t>(c.lines.size()));
  }
  // With an x offset the pen never ends at 0: the line after a closing line feed counts.
  RichLayoutStyle offset = Style(0);
  offset.offset_x = 10.0f;
  LayOut(u"a\n", offset, {1000.0f, 1000.0f});
  EXPECT_EQ(layout_.GetLineCount(), 2u);
}

TEST_F(RichTextLayoutTest, ASegmentOnTheUncountedLastLineGoesOnTheLastCountedLine) {
  // A "ucs" tag of no character makes an empty segment after the line feed, where the pen
  // stays at 0: that line is not counted.
  LayOut(u"a\n<ucs codepoints='\\u0'/>", Style(0), {1000.0f, 1000.0f});
  ASSERT_EQ(layout_.GetLineCount(), 1u);
  EXPECT_EQ(layout_.GetLine(0).size(), 2u);
  EXPECT_EQ(layout_.GetTextSegments().size(), 2u);
}

TEST_F(RichTextLayoutTest, TheFontSizeIsTheLargestWholeSizeThatFits) {
  struct Case {
    float width;
    int32_t min_size;
    int32_t chosen;
  };
  // Ten units are 5 wide per size unit: 85 holds size 17; 40 holds none above the minimum.
  const Case cases[] = {{85.0f, 10, 17}, {40.0f, 10, 10}, {40.0f, 24, 24}};
  for (const Case& c : cases) {
    Parse(u"abcdefghij");
    const FittedSegments fitted = FitAndLayout(Style(0, c.min_size), parsed_, {c.width, 100.0f});
    EXPECT_EQ(fitted.font_size, c.chosen) << c.width;
    EXPECT_FLOAT_EQ(fitted.widest, 5.0f * static_cast<float>(c.chosen) + 1.0f);
    EXPECT_FLOAT_EQ(fitted.height, static_cast<float>(c.chosen));
  }
}

TEST_F(RichTextLayoutTest, SizesFromOutsideAreHeldToTheFontSizeRange) {
  struct Case {
    int32_t min_size;
    int32_t desired_size;
    float width;
    int32_t chosen;
  };
  const Case cases[] = {
      {INT32_MIN, INT32_MAX, 85.0f, 17},
      {10, INT32_MAX, 1.0e30f, kMaxFontSize},  // every size fits
      {INT32_MAX, INT32_MAX, 85.0f, kMaxFontSize},
      {INT32_MIN, INT32_MIN, 85.0f, 0},
  };
  Parse(u"abcdefghij");
  for (const Case& c : cases) {
    RichLayoutStyle style = Style(0, c.min_size);
    style.desired_size = c.desired_size;
    const FittedSegments fitted = FitAndLayout(style, parsed_, {c.width, 1.0e30f});
    EXPECT_EQ(fitted.font_size, c.chosen) << c.min_size << " " << c.desired_size;
  }
}

// Every code point of the parsed segments, in the order the laid-out segments hold them.
std::u32string Joined(const SegmentList& segments) {
  std::u32string out;
  for (const std::shared_ptr<Segment>& segment : segments) {
    if (segment->IsImage()) continue;
    const UcsString& codes = *static_cast<const TextSegment&>(*segment).text;
    out.append(codes.begin(), codes.end());
  }
  return out;
}

TEST_F(RichTextLayoutTest, WrappingPlacesEverySegmentOnceWhateverTheOffset) {
  // Empty segments (a "ucs" tag of no character) where the line is full, and a word too wide
  // for any line.
  const char16_t* text =
      u"one two<ucs codepoints='\\u0'/> three <ucs codepoints='\\u0'/>four "
      u"abcdefghijklmnop";
  Parse(text, WidgetFlags::WRAP_TEXT);
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  for (const float offset : {0.0f, kNaN, kInf, -kInf}) {
    RichLayoutStyle style = Style(WidgetFlags::WRAP_TEXT);
    style.offset_x = offset;
    const FittedSegments fitted = FitAndLayout(style, parsed_, {100.0f, 1000.0f});
    EXPECT_EQ(Joined(fitted.segments), U"one two three four abcdefghijklmnop") << offset;
  }
}

TEST_F(RichTextLayoutTest, OneLongSegmentWrapsIntoEqualLines) {
  std::u16string text;
  for (int i = 0; i < 3000; ++i) text += u"ab ";
  // "ab " is 36 wide: two fit in 100, the third would reach 108.
  LayOut(text, Style(WidgetFlags::WRAP_TEXT), {100.0f, 1.0e6f});
  ASSERT_EQ(layout_.GetLineCount(), 1500u);
  const std::vector<std::u32string> lines = Lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), U"ab ab"), 1500);
}

TEST_F(RichTextLayoutTest, AlignmentCountsTheOffsetFromTheRightEdgeAndCentringIgnoresIt) {
  struct Case {
    uint32_t flags;
    float first_x;
  };
  // "ab" is 24 wide in 200; the x offset is 10.
  const Case cases[] = {{0, 10.0f}, {WidgetFlags::RALIGN, 166.0f}, {WidgetFlags::CENTER, 88.0f}};
  for (const Case& c : cases) {
    RichLayoutStyle style = Style(c.flags);
    style.offset_x = 10.0f;
    LayOut(u"ab\ncd", style, {200.0f, 100.0f});
    ASSERT_EQ(layout_.GetLineCount(), 2u);
    for (uint32_t line = 0; line < 2; ++line) {
      const Segment& segment = *layout_.GetLine(line)[0];
      EXPECT_FLOAT_EQ(segment.x, c.first_x) << c.flags;
      EXPECT_FLOAT_EQ(segment.GetWidth(), 24.0f);
    }
  }
}

// Makes a "flags" tag that right-aligns what it holds.
class RightAligning : public RichTextTagHandler {
 public:
  class Tag : public MarkupTag {
   public:
    int32_t GetKind() const override { return kMarkupFlags; }
    void Apply(RichTextStyle& style) const override { style.alignment = WidgetFlags::RALIGN; }
  };
  void CreateTags(Widget*, const std::vector<std::u16string>&, MarkupTagList& out) override {
    out.push_back(std::make_unique<Tag>());
  }
};

TEST_F(RichTextLayoutTest, ALineOfMixedAlignmentsIsLoggedAndTakesItsFirstSegments) {
  RightAligning handler;
  RichTextTagHandler* previous = SetRichTextTagHandler(&handler);
  std::string log = test::CaptureLog([&] { LayOut(u"a<r>b</r>", Style(0), {200.0f, 100.0f}); });
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("RichTextWidget: Alignment error"), std::string::npos) << log;
  EXPECT_FLOAT_EQ(layout_.GetLine(0)[1]->x, 12.0f);  // left, as the first segment

  std::u16string many = u"a";
  for (int i = 0; i < 100; ++i) many += u"<r>b</r>";
  log = test::CaptureLog([&] { LayOut(many, Style(0), {10000.0f, 100.0f}); });
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), RichTextLayout::kMaxAlignmentLogs);
  SetRichTextTagHandler(previous);
}

TEST_F(RichTextLayoutTest, LinesVisibilityClampsAndSwapsItsBounds) {
  struct Case {
    int32_t from;
    int32_t to;
    std::vector<bool> visible;
  };
  const Case cases[] = {
      {3, 1, {true, false, false, true, true}},
      {-1, 2, {true, true, false, false, false}},
      {0, 9, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    LayOut(u"a\nb\nc\nd\ne", Style(0), {100.0f, 1000.0f});
    ASSERT_EQ(layout_.GetLineCount(), 5u);
    layout_.SetLinesVisibility(c.from, c.to, false);
    std::vector<bool> visible;
    for (uint32_t line = 0; line < 5; ++line) visible.push_back(layout_.GetLine(line)[0]->visible);
    EXPECT_EQ(visible, c.visible) << c.from << " " << c.to;
  }
}

TEST_F(RichTextLayoutTest, ElidingCutsTheSegmentUnderTheCutAndAppendsTheSuffixOnce) {
  // "abcd " is 60 wide, "efgh" starts at 60; the cut at half of 100 falls in the first.
  LayOut(u"abcd <b>efgh</b>\nij", Style(0), {100.0f, 1000.0f});
  layout_.ElideLine(0, 0.5f, "\xE2\x80\xA6", 100.0f, 0.0f);
  EXPECT_EQ(Lines()[0], U"abcd\u2026efgh\n");
  EXPECT_TRUE(layout_.GetLine(0)[0]->visible);
  EXPECT_FALSE(layout_.GetLine(0)[1]->visible);

  // The parsed segments keep their text: a new layout starts from it, and eliding again cuts
  // the same.
  layout_.Relayout(Style(0), parsed_, {100.0f, 1000.0f});
  EXPECT_EQ(Lines()[0], U"abcd efgh\n");
  layout_.ElideLine(0, 0.5f, "\xE2\x80\xA6", 100.0f, 0.0f);
  EXPECT_EQ(Lines()[0], U"abcd\u2026efgh\n");

  // A right-aligned line starts right of a cut at 0: its first segment keeps nothing.
  LayOut(u"abcd", Style(WidgetFlags::RALIGN), {100.0f, 1000.0f});
  layout_.ElideLine(0, 0.0f, ".", 100.0f, 0.0f);
  EXPECT_EQ(Lines()[0], U".");
}

}  // namespace
}  // namespace tsr
