#include "widgets/text/layout/line_size_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/media/silent_font.h"
#include "widgets/text/layout/text_fit.h"
#include "widgets/text/layout/text_split.h"

namespace tsr {
namespace {

// Each unit as wide as its code times an uneven step, so that a size taken from another line's
// text shows, and every measured text recorded.
class ContentFont : public test::SilentFont {
 public:
  void MeasureTextWide(const char16_t* text, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle*) override {
    measured.emplace_back(text, static_cast<size_t>(length));
    float width = 0.0f;
    for (int32_t i = 0; i < length; ++i) width += static_cast<float>(text[i]) * 0.137f;
    out = {width * scale, (length == 0 ? 20.0f : 24.0f) * scale};
  }
  std::vector<std::u16string> measured;
};

std::vector<TextLine> Split(const std::u16string& text) {
  std::vector<TextLine> lines(CountTextLines(text));
  SplitTextLines(text, lines.data());
  return lines;
}

struct Edit {
  uint32_t at;
  uint32_t removed;
  std::u16string inserted;
};

class LineSizeCacheTest : public ::testing::Test {
 protected:
  LineSizeCacheTest() {
    style_.font = &font_;
    style_.text_style = &text_style_;
    style_.line_spacing = 3.0f;
    style_.offset_x = 1.5f;
    style_.offset_y = 2.5f;
  }

  WidgetTextSize Measure(const std::u16string& text, float size = 17.0f) {
    const std::vector<TextLine> lines = Split(text);
    return cache_.MeasureLines(style_, text, lines.data(), static_cast<uint32_t>(lines.size()),
                               size);
  }
  // Notes and makes each edit, then measures: the block must equal a fresh measuring to the
  // bit. Returns the texts the font measured for the cache.
  std::vector<std::u16string> EditAndMeasure(std::u16string& text, const std::vector<Edit>& edits) {
    for (const Edit& edit : edits) {
      cache_.NoteEdit(edit.at, edit.removed, static_cast<uint32_t>(text.size()));
      text.replace(edit.at, edit.removed, edit.inserted);
    }
    font_.measured.clear();
    const WidgetTextSize cached = Measure(text);
    std::vector<std::u16string> measured = font_.measured;
    const std::vector<TextLine> lines = Split(text);
    const WidgetTextSize fresh =
        MeasureTextLines(style_, lines.data(), static_cast<uint32_t>(lines.size()), 17.0f);
    EXPECT_EQ(cached.width, fresh.width);
    EXPECT_EQ(cached.height, fresh.height);
    return measured;
  }

  ContentFont font_;
  WidgetTextStyle text_style_;
  TextLayoutStyle style_;
  LineSizeCache cache_;
};

TEST_F(LineSizeCacheTest, AfterNotedEditsOnlyTheTouchedLinesAreMeasuredAgain) {
  struct Case {
    const char* name;
    std::vector<Edit> edits;
    std::vector<std::u16string> measured;
  };
  // The text before each case: "alpha\nbeta\n\ngamma\ndelta".
  const Case cases[] = {
      {"typed in a line", {{7, 0, u"x"}}, {u"bxeta"}},
      {"typed at a line's end", {{10, 0, u"s"}}, {u"betas"}},
      {"typed at the text's end", {{23, 0, u"!"}}, {u"delta!"}},
      {"backspace at a line's start joins it", {{5, 1, u""}}, {u"alphabeta"}},
      {"the empty line removed", {{11, 1, u""}}, {}},
      {"a line feed splits a line", {{2, 0, u"\n"}}, {u"al", u"pha"}},
      {"a line feed on the empty line", {{11, 0, u"\n"}}, {}},
      {"a selection across lines replaced", {{3, 9, u"Z"}}, {u"alpZgamma"}},
      {"two edits before one layout", {{6, 0, u"x"}, {12, 0, u"y"}}, {u"xbeta", u"y"}},
      {"everything replaced", {{0, 23, u"a\nb"}}, {u"a", u"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string text = u"alpha\nbeta\n\ngamma\ndelta";
    cache_.Forget();
    Measure(text);
    EXPECT_EQ(EditAndMeasure(text, c.edits), c.measured);
  }
}

TEST_F(LineSizeCacheTest, EveryLineIsMeasuredWithoutANotedEditOrWhenMeasuredDifferently) {
  std::u16string text = u"one\ntwo";
  const std::vector<std::u16string> all = {u"one", u"two"};
  Measure(text);
  // A layout after no edit (the font may have changed).
  EXPECT_EQ(EditAndMeasure(text, {}), all);
  // Another size, another style or another font after an edit.
  for (int changed = 0; changed < 3; ++changed) {
    SCOPED_TRACE(changed);
    cache_.NoteEdit(0, 0, static_cast<uint32_t>(text.size()));
    ContentFont other_font;
    if (changed == 1) text_style_.style_bits ^= kTextBold;
    if (changed == 2) style_.font = &other_font;
    font_.measured.clear();
    other_font.measured.clear();
    Measure(text, changed == 0 ? 18.0f : 17.0f);
    EXPECT_EQ(font_.measured.size() + other_font.measured.size(), 2u);
    style_.font = &font_;
  }
  // A change nobody noted.
  Measure(text);
  cache_.Forget();
  EXPECT_EQ(EditAndMeasure(text, {{0, 0, u""}}), all);
}

}  // namespace
}  // namespace tsr
