#include "system/strings/case_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace tsr {
namespace {

std::u16string Fold(const char16_t* text, uint32_t max_count = 64) {
  char16_t out[65];
  for (char16_t& unit : out) unit = u'#';
  FoldCharacters(text, out, max_count);
  return std::u16string(out);
}

TEST(FoldCharactersTest, FullCaseFolding) {
  struct Case {
    const char16_t* text;
    std::u16string expected;
  } const cases[] = {
      {u"Hello World", u"hello world"},
      {u"stra\u00DFe", u"strasse"},        // sharp s folds to two units
      {u"\u1E9E", u"ss"},                  // capital sharp s: full before simple
      {u"I\u0130", u"ii\u0307"},           // common and full entries, not Turkic
      {u"\u0390", u"\u03B9\u0308\u0301"},  // three units
      {u"\u0391\u03A3\u00C9\u0416", u"\u03B1\u03C3\u00E9\u0436"},
      {u"\u00B5", u"\u03BC"},              // micro sign
      {u"abc123\u4E2D", u"abc123\u4E2D"},  // nothing to fold
      {u"\U0001F600", u"\U0001F600"},      // surrogates pass unchanged
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Fold(c.text), c.expected);
}

TEST(FoldCharactersTest, StopsAtTheMaximumCount) {
  EXPECT_EQ(Fold(u"ABC", 0), u"");
  EXPECT_EQ(Fold(u"ABC", 2), u"ab");
  EXPECT_EQ(Fold(u"A\u00DF", 2), u"as");  // a replacement is cut, never overrun

  char16_t out[3] = {u'#', u'#', u'#'};
  FoldCharacters(u"\u0390", out, 2);
  EXPECT_EQ(out[2], u'\0');  // the NUL lands at max_count
  EXPECT_EQ(Fold(nullptr), u"");
}

}  // namespace
}  // namespace tsr
