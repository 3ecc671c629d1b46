/*
 * Runs short markup strings through the rich text parser into a SegmentBuilder and checks the
 * resulting segments: code points, word and paragraph flags, style and colour. The fixture owns
 * the builder and replaces it on the next Build, so a test must finish with one segment list
 * before it asks for another.
 */
#include "widgets/text/rich/rich_text_segment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widgets/core/widget_flags.h"
#include "widgets/text/rich_text_widget.h"

namespace tsr {
namespace {

class SegmentBuilderTest : public ::testing::Test {
 protected:
  const SegmentList& Build(std::u16string_view text, uint32_t widget_flags = 0) {
    builder_ = std::make_unique<SegmentBuilder>(widget_font_, widget_flags, nullptr);
    RichTextWidget::ParseMarkup(nullptr, widget_flags, nullptr, text, {}, *builder_);
    return builder_->GetSegments();
  }

  // The cast is unchecked, so the index must be that of a text segment.
  static const TextSegment& Text(const SegmentList& segments, size_t i) {
    return static_cast<const TextSegment&>(*segments[i]);
  }
  static std::u32string Codes(const SegmentList& segments, size_t i) {
    const UcsString& codes = *Text(segments, i).text;
    return std::u32string(codes.begin(), codes.end());
  }

  FontProperties widget_font_;
  std::unique_ptr<SegmentBuilder> builder_;
};

TEST_F(SegmentBuilderTest, RunsBecomeSegmentsWithWordFlagsAndOverrides) {
  const SegmentList& segments = Build(u"plain <b>bold</b> <color name='red'>red</color>");
  ASSERT_EQ(segments.size(), 4u);
  const uint32_t word = kSegmentWordStart | kSegmentBreakAfter;
  EXPECT_EQ(Codes(segments, 0), U"plain ");
  EXPECT_EQ(segments[0]->flags, word);
  EXPECT_EQ(Codes(segments, 1), U"bold");
  EXPECT_EQ(segments[1]->flags, word);
  EXPECT_EQ(Text(segments, 1).font.style.style_bits & kTextBold, kTextBold);
  EXPECT_EQ(Codes(segments, 2), U" ");
  EXPECT_EQ(segments[2]->flags, word);
  EXPECT_EQ(Codes(segments, 3), U"red");
  EXPECT_EQ(segments[3]->flags, static_cast<uint32_t>(kSegmentWordStart));
  EXPECT_EQ(Text(segments, 3).font.style.color, 0xFFFF0000u);
  EXPECT_TRUE(segments[3]->colour_override);

  // A word half in bold stays glued.
  const SegmentList& glued = Build(u"ha<b>lf</b>");
  // The tag splits "half" in two, but the boundary must not become a place to wrap: no break after
  // "ha", no word start at "lf".
  ASSERT_EQ(glued.size(), 2u);
  EXPECT_EQ(glued[1]->flags & kSegmentWordStart, 0u);
  EXPECT_EQ(glued[0]->flags & kSegmentBreakAfter, 0u);
}

TEST_F(SegmentBuilderTest, ColoursAreDecodedFromSrgb) {
  // 0x80 is 128 / 255 = 0.502, which the sRGB curve maps to about 0.216, and 0.216 * 255 rounds to
  // 55, 0x37. Alpha is not converted.
  EXPECT_EQ(SrgbToLinearColour(0xFF808080u), 0xFF373737u);
  EXPECT_EQ(SrgbToLinearColour(0x00FFFFFFu), 0x00FFFFFFu);
  EXPECT_EQ(Text(Build(u"<color hex='FF808080'>x"), 0).font.style.color, 0xFF373737u);
}

TEST_F(SegmentBuilderTest, CodePointsFromTextAndUcs) {
  // A surrogate pair in the text is two code points; a "ucs" escape is one.
  EXPECT_EQ(Codes(Build(u"\U0001F600"), 0), (std::u32string{0xD83D, 0xDE00}));
  EXPECT_EQ(Codes(Build(u"<ucs codepoints='\\u1F600'/>"), 0), U"\U0001F600");
  // Only characters: past U+10FFFF, surrogates and 0 are dropped.
  EXPECT_EQ(Codes(Build(u"<ucs codepoints='\\u41\\u110000\\uD800\\u0\\uFFFFFFFF41\\u42'/>"), 0),
            U"AB");
  const SegmentList& named = Build(u"a<text name='mid'/>b");
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(Codes(named, 1), U"mid");
}

TEST_F(SegmentBuilderTest, BreaksAndParagraphs) {
  const SegmentList& self_closed = Build(u"a<br/>b");
  ASSERT_EQ(self_closed.size(), 3u);
  EXPECT_EQ(Codes(self_closed, 1), U"\n");
  EXPECT_FLOAT_EQ(Text(self_closed, 1).font_ratio, 0.0f);

  const SegmentList& unclosed = Build(u"a<br>b\nc");
  ASSERT_EQ(unclosed.size(), 3u);  // every later run is a break, its text dropped
  EXPECT_EQ(Codes(unclosed, 1), U"\n");
  EXPECT_EQ(Codes(unclosed, 2), U"\n");

  const SegmentList& paragraph = Build(u"<p align='right'>one <b>two</b></p>");
  ASSERT_EQ(paragraph.size(), 2u);
  EXPECT_EQ(paragraph[0]->flags & (kSegmentParagraphStart | kSegmentParagraphEnd),
            static_cast<uint32_t>(kSegmentParagraphStart));
  EXPECT_EQ(paragraph[1]->flags & (kSegmentParagraphStart | kSegmentParagraphEnd),
            static_cast<uint32_t>(kSegmentParagraphEnd));
  // The alignment is kept in the segment's flags under the widget flag's own bit, so the segment
  // flags must not reuse that bit.
  EXPECT_EQ(paragraph[0]->flags & WidgetFlags::RALIGN, static_cast<uint32_t>(WidgetFlags::RALIGN));

  // An empty paragraph adds no segment of its own. The segment before it, "x", takes both the
  // start and the end flag.
  const SegmentList& empty = Build(u"x<p></p>");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0]->flags & (kSegmentParagraphStart | kSegmentParagraphEnd),
            static_cast<uint32_t>(kSegmentParagraphStart | kSegmentParagraphEnd));
}

}  // namespace
}  // namespace tsr
