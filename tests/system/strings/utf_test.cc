/*
 * Checks two ways of reading UTF-8. Utf8ToUtf16 stops at the first sequence it does not take and
 * keeps what came before, while the replacing functions go on and put U+FFFD for each bad part.
 * The first also refuses four-byte sequences, valid ones included, so characters beyond the BMP
 * end its output. UnicodeString fills itself by the stopping rule and grows like the byte string,
 * counted in units.
 */
#include "system/strings/utf.h"

#include <gtest/gtest.h>

#include <string>

#include "system/strings/unicode_string.h"

namespace tsr {
namespace {

struct DecodeCase {
  const char* name;
  const char* bytes;
  // The limit counts units and includes the terminator: 1 leaves room for no character, and 3
  // keeps "ab" of "abcd".
  uint32_t max;
  std::u16string units;
};

TEST(Utf8ToUtf16Test, DecodesUpToTheFirstInvalidSequence) {
  const DecodeCase cases[] = {
      {"ascii", "abc", 16, u"abc"},
      {"two bytes", "\xC3\xA9", 16, u"\u00e9"},
      {"replacement char", "\xEF\xBF\xBD", 16, u"\uFFFD"},
      {"lowest three-byte", "\xE0\xA0\x80", 16, u"\u0800"},
      {"highest unit", "x\xEF\xBF\xBFy", 16, u"x\uFFFFy"},
      {"overlong two-byte", "a\xC0\x81", 16, u"a"},
      {"overlong three-byte", "a\xE0\x9F\xBF", 16, u"a"},
      {"surrogate", "a\xED\xA0\x80z", 16, u"a"},
      {"four-byte F0", "a\xF0\x9F\x98\x80", 16, u"a"},
      {"four-byte F4", "a\xF4\x80\x80\x80", 16, u"a"},
      {"lead F8", "a\xF8\x88\x80\x80\x80", 16, u"a"},
      {"stray continuation", "ab\x80", 16, u"ab"},
      {"bad second byte", "a\xC3(", 16, u"a"},
      {"cut by the NUL", "a\xE2\x82", 16, u"a"},
      {"max 1", "abc", 1, u""},
      {"max 3", "abcd", 3, u"ab"},
      {"empty", "", 4, u""},
  };
  for (const DecodeCase& c : cases) {
    char16_t out[16];
    // The filler value marks units that were not written, so a write at out[max] shows up below.
    std::fill(std::begin(out), std::end(out), char16_t{0x7777});
    uint32_t n = Utf8ToUtf16(out, c.bytes, c.max);
    EXPECT_EQ(std::u16string(out, n), c.units) << c.name;
    EXPECT_EQ(out[n], 0) << c.name;
    // With a limit of 16, out[16] would lie outside the array, so only smaller limits are checked.
    if (c.max < 16) {
      EXPECT_EQ(out[c.max], 0x7777) << c.name << ": wrote past max";
    }
  }
}

TEST(Utf8ToUtf16Test, NeverReadsPastTheNul) {
  // A cut sequence at the very end of an allocation: ASan catches any over-read.
  auto* text = new char[3]{'\xE2', '\x82', '\0'};
  char16_t out[4];
  // E2 announces three bytes, but the third is the NUL. The decoder has to test each byte before
  // it goes on, as nothing lies behind this one.
  EXPECT_EQ(Utf8ToUtf16(out, text, 4), 0u);
  delete[] text;
}

// The replacing conversions read every scalar value and go on after a bad
// sequence; each maximal invalid subpart becomes one U+FFFD.
TEST(Utf8ReplacingTest, EveryCharacterKeptEveryBadSequenceReplaced) {
  // The number of replacements depends on how far a sequence could still have become valid. F0 9F
  // 98 is a good start cut short and gives one U+FFFD. ED may not be followed by A0, so ED, A0 and
  // 80 are replaced one by one, which gives three.
  const struct {
    const char* name;
    std::string bytes;
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"ascii", "abc", "abc", u"abc"},
      {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
      {"beyond the BMP",
       "a\xF0\x9F\x98\x80"
       "b",
       "a\xF0\x9F\x98\x80"
       "b",
       u"a\U0001F600b"},
      {"last scalar", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"U+FFFD itself", "\xEF\xBF\xBD", "\xEF\xBF\xBD", u"\uFFFD"},
      {"Latin-1 byte", "caf\xE9!", "caf\xEF\xBF\xBD!", u"caf\uFFFD!"},
      {"stray continuation",
       "a\x80\x80"
       "b",
       "a\xEF\xBF\xBD\xEF\xBF\xBD"
       "b",
       u"a\uFFFD\uFFFDb"},
      {"overlong", "\xC0\xAFx", "\xEF\xBF\xBD\xEF\xBF\xBDx", u"\uFFFD\uFFFDx"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
       u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut at the end", "x\xF0\x9F\x98", "x\xEF\xBF\xBD", u"x\uFFFD"},
      {"cut by a letter", "\xE2\x82z", "\xEF\xBF\xBDz", u"\uFFFDz"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"empty", "", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8Replacing(c.bytes), c.utf8);
    EXPECT_EQ(Utf8ToUtf16Replacing(c.bytes), c.utf16);
    // A text is valid exactly when replacing leaves it unchanged. A U+FFFD already in the input
    // passes, since it is an ordinary character.
    EXPECT_EQ(IsValidUtf8(c.bytes), c.bytes == c.utf8);
    EXPECT_TRUE(IsValidUtf8(Utf8Replacing(c.bytes)));
  }
  // The input carries its length, so by default a NUL inside it is kept as a character. With
  // kReplace it becomes U+FFFD too.
  EXPECT_EQ(Utf8Replacing(std::string("a\0b", 3), Utf8Nul::kReplace),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(UnicodeStringTest, AssignUtf8KeepsTheValidPrefix) {
  UnicodeString s;
  // The encoded surrogate ED A0 80 ends the text, so the readable "tail" behind it is dropped as
  // well.
  s.AssignUtf8("h\xC3\xA9llo\xED\xA0\x80tail");
  EXPECT_EQ(s.sv(), u"h\u00e9llo");
  s.AssignUtf8(nullptr);
  EXPECT_EQ(s.Length(), 0u);
}

TEST(UnicodeStringTest, GrowsLikeTheEngineStringInUnits) {
  UnicodeString s;
  s.Append(u"ab");
  EXPECT_EQ(s.Capacity(), 8u);
  s.Append(u"cdefg");
  // Seven units and the terminator fill the 8, so this one needs 9 and gets max(9, 7 + 8) = 15.
  s.AppendChar(u'h');
  EXPECT_EQ(s.Capacity(), 15u);
  UnicodeString copy = s;
  copy.Append(u"!");
  EXPECT_EQ(s.sv(), u"abcdefgh");
  EXPECT_EQ(copy.sv(), u"abcdefgh!");
}

}  // namespace
}  // namespace tsr
