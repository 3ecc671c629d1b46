#include "widgets/text/rich/markup_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/process/capture_log.h"
#include "widgets/core/widget_flags.h"
#include "widgets/text/rich/markup_tokens.h"
#include "widgets/text/rich/rich_text_tag_handler.h"
#include "widgets/text/rich_text_widget.h"

namespace tsr {
namespace {

struct MarkupRun {
  std::u16string text;
  RichTextStyle style;
};

// Keeps every run with the style its open tags fold into.
class Runs : public MarkupSink {
 public:
  void BuildRun(std::u16string_view text, const MarkupTagList& stack, bool closing) override {
    MarkupRun run{std::u16string(text), {}};
    FoldTagStack(stack, run.style);
    runs.push_back(std::move(run));
  }
  std::vector<MarkupRun> runs;
};

std::vector<MarkupRun> Scan(std::u16string_view text, uint32_t widget_flags = 0,
                            RichTextTagHandler* handler = nullptr,
                            const std::vector<LiteralSpan>& literal = {}) {
  Runs sink;
  RichTextWidget::ParseMarkup(nullptr, widget_flags, handler, text, literal, sink);
  return sink.runs;
}

std::vector<std::u16string> Texts(const std::vector<MarkupRun>& runs) {
  std::vector<std::u16string> out;
  for (const MarkupRun& run : runs) out.push_back(run.text);
  return out;
}

class NoTags : public RichTextTagHandler {
 public:
  void CreateTags(Widget*, const std::vector<std::u16string>& tokens, MarkupTagList&) override {
    ++calls;
  }
  int calls = 0;
};

TEST(MarkupScannerTest, RunsCarryTheFoldOfTheirOpenTags) {
  const std::vector<MarkupRun> runs = Scan(u"plain <b>bold</b> <color name='red'>red</color>");
  ASSERT_EQ(Texts(runs), (std::vector<std::u16string>{u"plain ", u"bold", u" ", u"red"}));
  EXPECT_EQ(runs[0].style.flags, 0u);
  EXPECT_EQ(runs[1].style.bold, 1);
  EXPECT_EQ(runs[1].style.flags, 1u << kMarkupBold);
  EXPECT_EQ(runs[2].style.bold, 0);
  EXPECT_EQ(runs[3].style.colour, 0xFFFF0000u);
  EXPECT_EQ(runs[3].style.flags, 1u << kMarkupColor);
}

TEST(MarkupScannerTest, MalformedMarkupIsTextOrClosesWhatIsInnermost) {
  struct Case {
    std::u16string_view text;
    std::vector<std::u16string> runs;
  };
  const Case cases[] = {
      {u"a<b", {u"a<b"}},            // no ">": text
      {u"a</b", {u"a</b"}},          //
      {u"a<>b", {u"a", u"b"}},       // an empty tag is consumed
      {u"a</x>b", {u"a", u"b"}},     // nothing open: closes nothing
      {u"x\ny", {u"x\n", u"y"}},     // a line feed ends its run
      {u"<b/>c", {u"", u"", u"c"}},  // self-closing: an empty run inside
      {u"<br />c", {u"", u"", u"c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Texts(Scan(c.text)), c.runs);

  // Any closing tag closes the innermost open one.
  const std::vector<MarkupRun> runs = Scan(u"<b><i>x</b>y</i>z");
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[2].text, u"x");
  EXPECT_EQ(runs[2].style.italic, 1);
  EXPECT_EQ(runs[3].text, u"y");
  EXPECT_EQ(runs[3].style.italic, 0);
  EXPECT_EQ(runs[3].style.bold, 1);
  EXPECT_EQ(runs[4].style.flags, 0u);
}

TEST(MarkupScannerTest, ATextOfOnlyOpeningBracketsIsOneRun) {
  // Each "<" once searched the rest of the text for ">": at this length that scan runs past
  // the test timeout, while one search takes milliseconds.
  const std::u16string text(size_t{1} << 22, u'<');
  const std::vector<MarkupRun> runs = Scan(text);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text.size(), text.size());
}

TEST(MarkupScannerTest, AttributesAndColourForms) {
  struct Case {
    std::u16string_view text;
    uint32_t colour;
  };
  const Case colours[] = {
      {u"<color hex='FF808080'>x", 0xFF808080u},
      {u"<color hex='808080'>x", 0x00808080u},  // six digits: alpha 0
      {u"<color name='ReD'>x", 0xFFFF0000u},
      {u"<color name='nocolour'>x", 0xFFFFFFFFu},
      {u"<color rgba='1,2,3'>x", 0xFF010203u},
  };
  for (const Case& c : colours) {
    const std::vector<MarkupRun> runs = Scan(c.text);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].style.colour, c.colour) << std::string(c.text.begin(), c.text.end());
  }

  // Quoted values keep no blanks; an unquoted value swallows up to the next quoted one.
  MarkupRun font = Scan(u"<font name=\"two words\">x")[1];
  EXPECT_EQ(font.style.font_name, "twowords");
  MarkupRun paragraph = Scan(u"<p align=center>x")[1];
  EXPECT_EQ(paragraph.style.alignment, static_cast<uint32_t>(WidgetFlags::CENTER));
  MarkupRun shadow = Scan(u"<shadow size=3 color='1,2,3,4'>x")[1];
  EXPECT_EQ(shadow.style.shadow.size, 3);
  EXPECT_EQ(shadow.style.shadow.colour, 0xFF000000u);  // lost to the size's value
  EXPECT_EQ(Scan(u"<shadow opacity='0.5'>x")[1].style.shadow.opacity, 0.5f);
  EXPECT_EQ(Scan(u"<shadow opacity='nan'>x")[1].style.shadow.opacity, 1.0f);  // kept
  EXPECT_EQ(Scan(u"<shadow opacity='-inf'>x")[1].style.shadow.opacity, 1.0f);

  // Headers multiply the scale; a font inside sets it back to 1.
  EXPECT_FLOAT_EQ(Scan(u"<h1><h2 scale='3'>x")[2].style.font_scale, 6.0f);
  EXPECT_FLOAT_EQ(Scan(u"<h1><font>x")[2].style.font_scale, 1.0f);
  // Scales far out of range are held in it, so sizes stay finite.
  EXPECT_FLOAT_EQ(Scan(u"<h scale='1e30'>x")[1].style.font_scale, kMaxHeaderScale);
  EXPECT_FLOAT_EQ(Scan(u"<h scale='-5'>x")[1].style.font_scale, kMinHeaderScale);
  EXPECT_FLOAT_EQ(Scan(u"<h scale='nan'>x")[1].style.font_scale, kMinHeaderScale);
  // Paragraphs take the widget's alignment unless they name their own.
  EXPECT_EQ(Scan(u"<p>x", WidgetFlags::RALIGN)[1].style.alignment,
            static_cast<uint32_t>(WidgetFlags::RALIGN));
  EXPECT_EQ(Scan(u"<ucs codepoints='\\u41 \\u1F600'>x")[1].style.text, u"0x41 0x1F600 ");
}

TEST(MarkupScannerTest, LiteralSpansOpenNoTags) {
  // "Hi <b>%1</b>" with a parameter that looks like markup.
  const std::u16string parameter = u"<font name='x'><color name='red'>y</color>";
  const std::u16string text = u"Hi <b>" + parameter + u"</b>";
  const std::vector<MarkupRun> runs = Scan(text, 0, nullptr, {{6, 6 + parameter.size()}});
  ASSERT_EQ(Texts(runs), (std::vector<std::u16string>{u"Hi ", parameter}));
  EXPECT_EQ(runs[1].style.bold, 1);
  EXPECT_EQ(runs[1].style.flags, 1u << kMarkupBold);
  EXPECT_TRUE(runs[1].style.font_name.empty());
}

size_t LineCount(const std::string& log) {
  return static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
}

TEST(MarkupScannerTest, UnknownTagsGoToTheHandlerAndAreLoggedSafely) {
  NoTags handler;
  std::string log = test::CaptureLog([&] { Scan(u"<bo\nld>x", 0, &handler); });
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(LineCount(log), 1u) << log;
  EXPECT_NE(log.find("unknown tag 'bo\\nld'"), std::string::npos) << log;

  std::u16string many;
  for (int i = 0; i < 1000; ++i) many += u"<nope>";
  log = test::CaptureLog([&] { Scan(many, 0, &handler); });
  EXPECT_EQ(LineCount(log), 9u);
  EXPECT_NE(log.find("992 more unknown tags"), std::string::npos) << log;

  // Without a handler unknown tags are consumed silently.
  std::vector<MarkupRun> runs;
  log = test::CaptureLog([&] { runs = Scan(u"a<nope>b"); });
  EXPECT_EQ(Texts(runs), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(log, "");
}

TEST(MarkupTokensTest, SplitAtCharKeepsEmptyPieces) {
  std::vector<std::u16string> pieces;
  TextSplitAtChar(u"a  b ", u' ', pieces);
  EXPECT_EQ(pieces, (std::vector<std::u16string>{u"a", u"", u"b", u""}));
  pieces.clear();
  TextSplitAtChar(u"", u' ', pieces);
  EXPECT_TRUE(pieces.empty());
  EXPECT_EQ(SplitTagTokens(u"img set='a'name='b' 9x"), u"img set='a' name='b'");
}

}  // namespace
}  // namespace tsr
