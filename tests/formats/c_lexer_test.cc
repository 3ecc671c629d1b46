/*
 * Checks the scanners that measure one lexeme at the start of a text: numbers, strings,
 * identifiers and fixed prefixes. Each takes a begin and an end and gives a length, where 0 means
 * that no such lexeme starts there; StartsWith answers yes or no.
 */
#include "formats/lexer/c_lexer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tsr::c_lexer {
namespace {

// Each scanner reads only up to the end it is given: the texts here are cut where a longer
// text would make a longer lexeme.
TEST(CLexerTest, NumbersEndAtTheirLastDigitAndAtTheTextsEnd) {
  struct Case {
    const char* text;
    uint32_t length;  // 0: no number
    bool hex;
  } const cases[] = {
      {"12;", 2, false},  {"-12", 3, false},   {"1.5e-3)", 6, false}, {"0x1Fg", 4, true},
      {"0x", 0, true},    {"5.", 0, false},    {"-", 0, false},       {"1_0", 0, false},
      {"2e5e", 3, false}, {"1.2.3", 3, false}, {"0x-1", 0, true},
  };
  for (const Case& c : cases) {
    // Starts with the wrong value, so the scanner must write the flag even when it finds no
    // number, as for "0x".
    bool hex = !c.hex;
    const char* end = c.text + std::strlen(c.text);
    // "2e5e" ends after 3 characters, but "5." and "1_0" are refused as a whole instead of giving
    // 1.
    EXPECT_EQ(ScanNumber(c.text, end, &hex), c.length) << c.text;
    EXPECT_EQ(hex, c.hex) << c.text;
  }
}

TEST(CLexerTest, StringsAndIdentifiers) {
  struct Case {
    const char* text;
    uint32_t length;
    bool closed;
  } const cases[] = {
      {"\"ab\" x", 4, true},  {"\"a\\\"b\"", 6, true}, {"\"ab", 3, false},
      {"\"a\nb\"", 2, false}, {"\"a\\", 3, false},     {"\"\\q\"", 4, true},
  };
  for (const Case& c : cases) {
    bool closed = !c.closed;
    // An unclosed string still has a length: it stops before a line break, or at the end of the
    // text.
    EXPECT_EQ(ScanString(c.text, c.text + std::strlen(c.text), &closed), c.length) << c.text;
    EXPECT_EQ(closed, c.closed) << c.text;
  }
  const char* text = "_a1+b";
  EXPECT_EQ(IdentifierLength(text, text + 5), 3u);
  // The end cuts the name to "_a", though the memory behind it goes on.
  EXPECT_EQ(IdentifierLength(text, text + 2), 2u);
  EXPECT_EQ(IdentifierLength(text + 3, text + 5), 0u);
  EXPECT_EQ(IdentifierLength("1a", "1a" + 2), 0u);
  EXPECT_TRUE(StartsWith(text, text + 5, "_a1"));
  // Only two characters are within reach, so a prefix of three cannot match.
  EXPECT_FALSE(StartsWith(text, text + 2, "_a1"));
}

}  // namespace
}  // namespace tsr::c_lexer
