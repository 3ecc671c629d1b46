/*
 * Checks how text is cut into lines and break units, and how those are wrapped and sized to fit a
 * box. Text is first split at line feeds, each line is then divided into units by wrap mode, and
 * the fitting functions join units into lines no wider than a limit where they can. The font makes
 * every UTF-16 unit half the font size wide and a line as high as the size, so expected numbers
 * can be worked out by hand. Lines point into the text they were split from, which therefore has
 * to outlive them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "widgets/text/fixed_advance_font.h"
#include "widgets/text/layout/text_fit.h"
#include "widgets/text/layout/text_split.h"

namespace tsr {
namespace {

// SplitTextLines writes into a buffer the caller has sized, so CountTextLines has to run first.
// The results are copied into strings to be compared by content instead of by pointer.
std::vector<std::u16string> Lines(std::u16string_view text) {
  std::vector<TextLine> lines(CountTextLines(text));
  const uint32_t count = SplitTextLines(text, lines.data());
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < count; ++i) out.emplace_back(lines[i].text, lines[i].length);
  return out;
}

std::vector<std::u16string> Units(std::u16string_view text, int32_t wrap_mode) {
  const TextLine line{text.data(), static_cast<uint32_t>(text.size())};
  // With a null output the call only counts, which gives the size of the buffer that the second
  // call fills.
  std::vector<TextLine> units(SplitBreakUnits(line, wrap_mode, nullptr));
  const uint32_t count = SplitBreakUnits(line, wrap_mode, units.data());
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < count; ++i) out.emplace_back(units[i].text, units[i].length);
  return out;
}

std::vector<std::u16string> Texts(const FittedTextLines& fitted) {
  std::vector<std::u16string> out;
  for (const TextLine& line : fitted.lines) out.emplace_back(line.text, line.length);
  return out;
}

TEST(TextSplitTest, LinesEndAtLineFeedsAndATrailingOneAddsNoLine) {
  struct Case {
    std::u16string_view text;
    std::vector<std::u16string> lines;
  };
  // A line feed closes a line and does not open one: "a\n\n" has two of them and gives "a" and "",
  // "\n" gives one empty line, and "" gives none.
  const Case cases[] = {
      {u"a", {u"a"}}, {u"a\n", {u"a"}}, {u"a\n\n", {u"a", u""}},
      {u"\n", {u""}}, {u"", {}},        {u"ab\ncd", {u"ab", u"cd"}},
  };
  for (const Case& c : cases) {
    // The failure text narrows each UTF-16 unit to a char, which keeps it readable because these
    // cases are plain ASCII.
    EXPECT_EQ(CountTextLines(c.text), c.lines.size()) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(Lines(c.text), c.lines);
  }
}

TEST(TextSplitTest, BreakUnitsByWrapMode) {
  struct Case {
    std::u16string_view text;
    int32_t mode;
    std::vector<std::u16string> units;
  };
  // In " a " the first space closes an empty unit, the second closes "a", and nothing follows it,
  // so there are two units. Word wrap drops the spaces, whereas the character wrap units put end
  // to end give the whole text back.
  const Case cases[] = {
      // Each space ends a unit and belongs to none; only U+0020 separates.
      {u"a  b", kWordWrap, {u"a", u"", u"b"}},
      {u" a ", kWordWrap, {u"", u"a"}},
      {u"a\tb", kWordWrap, {u"a\tb"}},
      {u"", kWordWrap, {}},
      // ASCII runs stay whole; closing punctuation and spaces stay with what precedes them.
      {u"ab12\u4E00\u3002\u4E8C x", kCharacterWrap, {u"ab12", u"\u4E00\u3002", u"\u4E8C ", u"x"}},
      {u"a\u3002b", kCharacterWrap, {u"a\u3002", u"b"}},
      {u"", kCharacterWrap, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Units(c.text, c.mode), c.units);
}

TEST(TextSplitTest, BreakPiecesKeepWhitespaceWithThePieceBefore) {
  const std::u16string text = u"  ab cd";
  const std::vector<uint32_t> codes(text.begin(), text.end());
  GenericArray<CodeRun> pieces;
  // Works on 32-bit codes instead of UTF-16 units, and keeps every code: the pieces of 2, 3 and 2
  // add up to the 7 codes of the text.
  SplitBreakPieces(codes.data(), static_cast<uint32_t>(codes.size()), kWordWrap, pieces);
  ASSERT_EQ(pieces.Count(), 3u);
  // Pieces point into the caller's array instead of copying it, so the codes have to stay in place
  // while the pieces are in use.
  EXPECT_EQ(pieces[0].codes, codes.data());
  EXPECT_EQ(pieces[0].length, 2u);
  EXPECT_EQ(pieces[1].length, 3u);  // "ab "
  EXPECT_EQ(pieces[2].length, 2u);

  SplitBreakPieces(codes.data(), 2, kCharacterWrap, pieces);  // two codes: the run itself
  // The array still held three pieces from the call before; a count of 1 shows that a call
  // replaces its contents instead of appending.
  ASSERT_EQ(pieces.Count(), 1u);
  EXPECT_EQ(pieces[0].length, 2u);

  const std::vector<uint32_t> cjk = {0x4E00, 0x3002, 0x4E8C, 'a', 'b'};
  SplitBreakPieces(cjk.data(), 5, kCharacterWrap, pieces);
  ASSERT_EQ(pieces.Count(), 3u);  // the full stop stays with the first ideograph
  EXPECT_EQ(pieces[0].length, 2u);
  EXPECT_EQ(pieces[1].length, 1u);
  EXPECT_EQ(pieces[2].length, 2u);
}

class TextFitTest : public ::testing::Test {
 protected:
  // Sets only the font and the two sizes. Everything else keeps its default, including the wrap
  // mode, which the word wrap tests rely on.
  TextLayoutStyle Style(int32_t min_size, int32_t desired_size) {
    TextLayoutStyle style;
    style.font = &font_;
    style.min_size = min_size;
    style.desired_size = desired_size;
    return style;
  }

  // The text is stored before it is split because lines_ points into text_. A further call leaves
  // earlier lines, and break unit tables built from them, pointing at replaced text, so build a
  // new table after each call.
  void SetText(std::u16string text) {
    text_ = std::move(text);
    lines_.resize(CountTextLines(text_));
    SplitTextLines(text_, lines_.data());
  }
  uint32_t Count() const { return static_cast<uint32_t>(lines_.size()); }

  test::FixedAdvanceFont font_;
  std::u16string text_;
  std::vector<TextLine> lines_;
};

TEST_F(TextFitTest, WordWrapKeepsEmptyUnitsAndDropsTheBreakingSpace) {
  SetText(u"a  b");
  TextLayoutStyle style = Style(24, 24);
  FittedTextLines wrapped;
  const BreakUnitTable units(lines_.data(), Count(), style.wrap_mode);
  WidgetTextSize size = WrapLinesAtSize(style, 1000.0f, 24, units, &wrapped);
  ASSERT_EQ(wrapped.lines.Count(), 1u);
  // The empty unit between the two spaces is kept, so both spaces survive inside the line: four
  // units of 12 make 48.
  EXPECT_EQ(wrapped.lines[0].length, 4u);
  EXPECT_FLOAT_EQ(size.width, 48.0f);  // a, two spaces, b
  EXPECT_FLOAT_EQ(size.height, 24.0f);

  SetText(u"ab cd");
  const BreakUnitTable two_words(lines_.data(), Count(), style.wrap_mode);
  // "ab cd" would be 60 wide against a limit of 30, so it breaks at the space, which belongs to
  // neither line. Each word is 24 wide, and two lines are 48 high.
  size = WrapLinesAtSize(style, 30.0f, 24, two_words, &wrapped);
  EXPECT_EQ(Texts(wrapped), (std::vector<std::u16string>{u"ab", u"cd"}));
  EXPECT_FLOAT_EQ(size.width, 24.0f);
  EXPECT_FLOAT_EQ(size.height, 48.0f);

  // A word wider than the limit still takes a line of its own.
  SetText(u"abcdef g");
  const BreakUnitTable wide(lines_.data(), Count(), style.wrap_mode);
  size = WrapLinesAtSize(style, 30.0f, 24, wide, &wrapped);
  EXPECT_EQ(Texts(wrapped), (std::vector<std::u16string>{u"abcdef", u"g"}));
  EXPECT_FLOAT_EQ(size.width, 72.0f);
}

TEST_F(TextFitTest, CharacterWrapPutsAnEmptyLineBeforeAnOverWideFirstUnit) {
  SetText(u"abcdef\u4E00\u3002");
  TextLayoutStyle style = Style(24, 24);
  style.wrap_mode = kCharacterWrap;
  const BreakUnitTable units(lines_.data(), Count(), style.wrap_mode);
  FittedTextLines wrapped;
  // "abcdef" is 72 wide and does not fit even at the start, so the still empty line is closed
  // before it. Word wrap, in the test above, adds no such line. The last two units need 24 and fit
  // on a line of their own.
  WrapLinesAtSize(style, 30.0f, 24, units, &wrapped);
  EXPECT_EQ(Texts(wrapped), (std::vector<std::u16string>{u"", u"abcdef", u"\u4E00\u3002"}));
}

TEST_F(TextFitTest, EmptyTextMeasuresOnlyTheOffsetWhenWrapped) {
  SetText(u"");
  TextLayoutStyle style = Style(24, 24);
  style.offset_x = 3.0f;
  style.offset_y = 5.0f;
  style.line_spacing = 2.0f;
  // Empty text has no lines at all, and measuring no lines returns zero without adding the offset,
  // unlike the wrapping call below.
  const WidgetTextSize measured = MeasureTextLines(style, lines_.data(), Count(), 24.0f);
  EXPECT_FLOAT_EQ(measured.width, 0.0f);
  EXPECT_FLOAT_EQ(measured.height, 0.0f);
  const BreakUnitTable units(lines_.data(), Count(), style.wrap_mode);
  // Size 48 is twice the native size, so the line spacing of 2 counts as 4 while the offset stays
  // unscaled. A null output asks for the measurement alone.
  const WidgetTextSize wrapped = WrapLinesAtSize(style, 100.0f, 48, units, nullptr);
  EXPECT_FLOAT_EQ(wrapped.width, 3.0f);
  EXPECT_FLOAT_EQ(wrapped.height, 1.0f);  // 5 - 2 x scale 2
}

TEST_F(TextFitTest, FitAndWrapTakesTheLargestWholeSizeThatFits) {
  SetText(u"abcdefghij");  // 5 wide per unit of size
  struct Case {
    float width;
    float fitted_size;
    float block_width;
  };
  // Ten units at half the size each are 5 x size wide: 85 allows exactly 17. A width of 40 would
  // need size 8, below the minimum of 10, so the size stops at 10 and the block overflows at 50.
  for (const Case& c : {Case{85.0f, 17.0f, 85.0f}, Case{40.0f, 10.0f, 50.0f}}) {
    FittedTextLines fitted;
    WidgetTextSize size{0.0f, 0.0f};
    FitAndWrap(Style(10, 24), lines_.data(), Count(), {c.width, 100.0f}, &fitted, &size);
    EXPECT_FLOAT_EQ(fitted.font_size, c.fitted_size);
    EXPECT_FLOAT_EQ(size.width, c.block_width);
    EXPECT_EQ(fitted.lines.Count(), 1u);
  }
}

TEST_F(TextFitTest, FitAndWrapWrapsBeforeShrinking) {
  SetText(u"ab cd ef");
  FittedTextLines fitted;
  WidgetTextSize size{0.0f, 0.0f};
  // At 24 each word is 24 wide: one word per line fits 30 x 100 with three lines of 24.
  FitAndWrap(Style(10, 24), lines_.data(), Count(), {30.0f, 100.0f}, &fitted, &size);
  // The unwrapped line is 96 wide and would have to shrink to fit 30. Three lines at full size are
  // 72 high, within 100, so the size stays at 24.
  EXPECT_FLOAT_EQ(fitted.font_size, 24.0f);
  EXPECT_EQ(Texts(fitted), (std::vector<std::u16string>{u"ab", u"cd", u"ef"}));
  EXPECT_FLOAT_EQ(size.height, 72.0f);
}

TEST_F(TextFitTest, FitFontSizeShrinksProportionallyDownToTheMinimum) {
  SetText(u"hello world");  // 132 wide at 24
  struct Case {
    int32_t min_size;
    uint32_t flags;
    float expected;
  };
  // The text is twice as wide as the box, so width fitting halves 24 to 12. With a minimum of 16
  // it stops there and stays too wide, at 88. Without the width flag the excess width is ignored.
  const Case cases[] = {
      {8, kFitWidth, 12.0f},
      {16, kFitWidth, 16.0f},
      {8, kFitHeight, 24.0f},  // the height has room
      {8, 0, 24.0f},
  };
  for (const Case& c : cases) {
    WidgetTextSize size{0.0f, 0.0f};
    const float fitted =
        FitFontSize(Style(c.min_size, 24), lines_.data(), Count(), {66.0f, 100.0f}, c.flags, &size);
    EXPECT_FLOAT_EQ(fitted, c.expected) << c.min_size << " " << c.flags;
    EXPECT_FLOAT_EQ(size.width, 132.0f * c.expected / 24.0f);
  }
}

TEST_F(TextFitTest, SizesFromOutsideAreHeldToTheFontSizeRange) {
  SetText(u"abcdefghij");  // 5 wide per unit of size
  struct Case {
    int32_t min_size;
    int32_t desired_size;
    float width;
    float fitted_size;
  };
  // Both sizes are held between 0 and kMaxFontSize before fitting. With both at INT32_MAX the
  // minimum itself becomes kMaxFontSize, which is returned though it is too wide; with both at
  // INT32_MIN only size 0 remains.
  const Case cases[] = {
      {INT32_MIN, INT32_MAX, 85.0f, 17.0f},
      {10, INT32_MAX, 1.0e30f, static_cast<float>(kMaxFontSize)},       // every size fits
      {INT32_MAX, INT32_MAX, 85.0f, static_cast<float>(kMaxFontSize)},  // none fits
      {INT32_MIN, INT32_MIN, 85.0f, 0.0f},
  };
  for (const Case& c : cases) {
    FittedTextLines fitted;
    WidgetTextSize size{0.0f, 0.0f};
    FitAndWrap(Style(c.min_size, c.desired_size), lines_.data(), Count(), {c.width, 1.0e30f},
               &fitted, &size);
    EXPECT_FLOAT_EQ(fitted.font_size, c.fitted_size) << c.min_size << " " << c.desired_size;
    EXPECT_FLOAT_EQ(size.width, 5.0f * c.fitted_size);
  }
}

TEST_F(TextFitTest, ASizeOfZeroFitsAsTheBlockMeasuredAtZero) {
  SetText(u"hello");
  TextLayoutStyle style = Style(0, 0);
  style.offset_x = 3.0f;
  style.offset_y = 5.0f;
  // Starts at -1 so that a result left unwritten would fail the checks below.
  WidgetTextSize size{-1.0f, -1.0f};
  EXPECT_EQ(
      FitFontSize(style, lines_.data(), Count(), {66.0f, 100.0f}, kFitWidth | kFitHeight, &size),
      0.0f);
  // At size 0 the glyphs have no extent, but the offset is not scaled with the size and remains.
  EXPECT_EQ(size.width, 3.0f);  // only the offset
  EXPECT_EQ(size.height, 5.0f);
}

TEST_F(TextFitTest, ALongTextSpillsItsUnitsToTheHeap) {
  // More break units than fit the inline budget, and more than a thread's stack would hold.
  std::u16string text;
  for (int i = 0; i < 600000; ++i) text += u"a ";
  SetText(text);
  const TextLayoutStyle style = Style(24, 24);
  const BreakUnitTable units(lines_.data(), Count(), style.wrap_mode);
  ASSERT_EQ(units.UnitCountOf(0), 600000u);
  FittedTextLines wrapped;
  WrapLinesAtSize(style, 40.0f, 24, units, &wrapped);  // "a a" is 36 wide
  EXPECT_EQ(wrapped.lines.Count(), 300000u);
  EXPECT_EQ(wrapped.lines[299999].length, 3u);
}

}  // namespace
}  // namespace tsr
