/*
 * Checks how TextScanner cuts tokens, numbers and booleans out of a writable character range.
 * Tests are mostly tables: Scan copies a case's text into the fixture's buffer, one reader is
 * called on it, and the outcome is compared with the expected kind, value or success flag. Where
 * consumption matters, Rest shows the text that the next read would see. The scanners share that
 * one buffer, so a test has to finish with one scanner, and with the tokens it returned, before it
 * scans another text.
 */
#include "formats/lexer/text_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "formats/lexer/c_parser.h"

namespace tsr {
namespace {

class TextScannerTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The word cases and Registered look words up in
  // this table, so they depend on it being filled.
  static void SetUpTestSuite() { CParser::RegisterScriptKeywords(); }

  // The scanner writes into its buffer; a std::string holds the NUL after its last character.
  TextScanner Scan(const std::string& text) {
    buffer_ = text;
    return TextScanner(buffer_.data(), buffer_.data() + buffer_.size());
  }
  // The conversion stops at the first NUL. Terminators written for tokens already read lie before
  // the position, so they don't cut the rest short.
  std::string Rest(const TextScanner& scanner) const { return scanner.position(); }

  std::string buffer_;
};

// Gives the pointer that the keyword table holds for a word. Tests compare it with EXPECT_EQ,
// which checks pointer identity, so an equal text at another address would fail.
const char* Registered(const char* word) {
  uint32_t length = 0;
  return CParser::MatchWord(word, static_cast<uint32_t>(std::strlen(word)), &length);
}

// A comment alone, an unknown character and an empty text give kTokenNone alike, so the kind by
// itself doesn't tell the end of input from bad input.
TEST_F(TextScannerTest, PeekKindSkipsBlanksAndComments) {
  const struct {
    const char* text;
    uint16_t kind;
  } cases[] = {
      {"  // note\n{", kTokenOpenBrace},
      {"//\r\n}", kTokenCloseBrace},
      {"#name", kTokenHashWord},
      {"$name", kTokenDollarWord},
      {"\"s\"", kTokenString},
      {"<<= x", kTokenWord},
      {"ident", kTokenIdentifier},
      {"-1", kTokenNumber},
      {".5", kTokenNumber},
      {"7", kTokenNumber},
      {"@", kTokenNone},
      {" \t// only", kTokenNone},
      {"", kTokenNone},
  };
  for (const auto& c : cases) {
    TextScanner scanner = Scan(c.text);
    EXPECT_EQ(scanner.PeekKind(), c.kind) << c.text;
  }
  TextScanner scanner = Scan(" <<=b");
  const char* word = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(scanner.PeekKind(&word, &length), kTokenWord);
  EXPECT_EQ(word, Registered("<<="));
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(Rest(scanner), "<<=b");  // peeking consumes only the blanks
}

TEST_F(TextScannerTest, ReadTokenTerminatesInPlace) {
  const struct {
    const char* text;
    uint16_t kind;
    const char* token;
    // The character after a token is overwritten with the terminator and is gone from the rest:
    // "12 rest" leaves "rest" without its space. In strings the closing quote plays that part, so
    // the blank in " z" survives. An escaped quote loses its backslash, while \n stays as two
    // characters.
    const char* rest;
  } cases[] = {
      {"12 rest", kTokenNumber, "12", "rest"},
      {"-1.5", kTokenNumber, "-1.5", ""},
      {"ident{x", kTokenIdentifier, "ident", "x"},  // the brace becomes the terminator
      {"\"a\\\"b\\n\" z", kTokenString, "a\"b\\n", " z"},
      {"\"open\nnext", kTokenString, "open", "next"},
      {"\"open", kTokenString, "open", ""},
      {"# name x", kTokenHashWord, "name", "x"},
      {"$var y", kTokenDollarWord, "var", "y"},
  };
  for (const auto& c : cases) {
    TextScanner scanner = Scan(c.text);
    const char* token = nullptr;
    ASSERT_EQ(scanner.ReadToken(&token), c.kind) << c.text;
    EXPECT_STREQ(token, c.token) << c.text;
    EXPECT_EQ(Rest(scanner), c.rest) << c.text;
  }
  const struct {
    const char* text;
    uint16_t kind;
    const char* word;
  } words[] = {
      {"{a", kTokenOpenBrace, "{"}, {"}", kTokenCloseBrace, "}"}, {"<<=a", kTokenWord, "<<="}};
  for (const auto& c : words) {
    TextScanner scanner = Scan(c.text);
    const char* token = nullptr;
    ASSERT_EQ(scanner.ReadToken(&token), c.kind) << c.text;
    // For braces and registered words the token points into the keyword table, not into the
    // scanned buffer.
    EXPECT_EQ(token, Registered(c.word)) << c.text;
  }
  const char* token = nullptr;
  // A hash must be followed by an identifier; a number after it gives no token.
  TextScanner hash_number = Scan("#12");
  EXPECT_EQ(hash_number.ReadToken(&token), kTokenNone);
  TextScanner double_hash = Scan("##a b");
  EXPECT_EQ(double_hash.ReadToken(&token), kTokenNone);
  // The failed read still moves on: "##a " is consumed, and scanning would resume at "b".
  EXPECT_EQ(Rest(double_hash), "b");
  TextScanner hash_run = Scan(std::string(200000, '#') + "a");  // no recursion per '#'
  EXPECT_EQ(hash_run.ReadToken(&token), kTokenNone);
  TextScanner none = Scan("  @");
  EXPECT_EQ(none.ReadToken(&token), kTokenNone);
  // Asking for kTokenWord rejects a plain identifier that is not in the keyword table.
  TextScanner not_registered = Scan("abc");
  EXPECT_EQ(not_registered.ReadToken(&token, kTokenWord), kTokenNone);
}

TEST_F(TextScannerTest, Integers) {
  // "12,x" shows that a bad terminator makes the read fail although 12 is stored and the comma
  // consumed. 4294967297 is 2^32 + 1 and wraps to 1 without an error.
  const struct {
    const char* text;
    bool ok;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"12 x", true, 12, "x"}, {"12,x", false, 12, "x"},     {"-3", true, -3, ""},
      {"7\t", true, 7, ""},    {"4294967297 ", true, 1, ""},
  };
  for (const auto& c : cases) {
    TextScanner scanner = Scan(c.text);
    int32_t value = 0;
    EXPECT_EQ(scanner.ReadIntRaw(&value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(Rest(scanner), c.rest) << c.text;
  }
  // Unlike the bad terminator above, a text that doesn't start with a number leaves the caller's
  // value untouched.
  int32_t value = 5;
  TextScanner word = Scan("abc");
  EXPECT_FALSE(word.ReadInt(&value));
  EXPECT_EQ(value, 5);
  TextScanner empty = Scan(" // c");
  EXPECT_FALSE(empty.ReadIntRaw(&value));
}

TEST_F(TextScannerTest, Booleans) {
  // Numbers count as true when they are not zero, so "-2" is true.
  const struct {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {{"true", true, true}, {"false", true, false}, {" 1 ", true, true},
               {"0", true, false},   {"-2", true, true},     {"yes", false, false},
               {"tru", false, false}};
  for (const auto& c : cases) {
    TextScanner scanner = Scan(c.text);
    bool value = false;
    EXPECT_EQ(scanner.ReadBool(&value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(TextScannerTest, Floats) {
  const struct {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"-3", true, -3.0f},
      {"2.25 ", true, 2.25f},
      {".5", true, 0.5f},
      {"1.5e2", true, 150.0f},
      {"25e-2", true, 0.25f},
      {"2.5x", false, 2.5f},
      {"0.000000000001", true, 1e-12f},
  };
  for (const auto& c : cases) {
    TextScanner scanner = Scan(c.text);
    float value = 0;
    EXPECT_EQ(scanner.ReadFloat(&value), c.ok) << c.text;
    EXPECT_FLOAT_EQ(value, c.value) << c.text;
  }
  float value = 0;
  // An exponent out of range is no failure: overflow gives infinity, underflow gives zero, and
  // scanning goes on to the next number.
  TextScanner huge = Scan("1e99999 3e-99999");
  EXPECT_TRUE(huge.ReadFloat(&value));
  EXPECT_TRUE(std::isinf(value));
  EXPECT_TRUE(huge.ReadFloat(&value));
  EXPECT_EQ(value, 0.0f);
  TextScanner empty = Scan("  ");
  EXPECT_FALSE(empty.ReadFloat(&value));
}

TEST_F(TextScannerTest, FloatRuns) {
  const struct {
    const char* text;
    uint32_t count;
    uint32_t read;
    const char* rest;
  } cases[] = {
      {"1 2", 3, 2, ""},
      {"1 2 3 4", 3, 3, "4"},
      {"1 2x 3", 3, 1, " 3"},  // the bad float is stored but not counted
  };
  for (const auto& c : cases) {
    TextScanner scanner = Scan(c.text);
    float values[3] = {};
    EXPECT_EQ(scanner.ReadFloats(c.count, values), c.read) << c.text;
    EXPECT_EQ(Rest(scanner), c.rest) << c.text;
    EXPECT_FLOAT_EQ(values[0], 1.0f);
    // Holds for "1 2x 3" too: the count is 1, yet the 2 is already in the second slot.
    EXPECT_FLOAT_EQ(values[1], 2.0f);
  }
}

// The brace inside quotes is passed over, and the stopping character itself is not consumed: "a
// b\r\nc" leaves the "\r\n" in place.
TEST_F(TextScannerTest, SkipToLineEndStopsAtLineEndOrUnquotedBrace) {
  const struct {
    const char* text;
    const char* rest;
  } cases[] = {{"a \"{\" b { c", "{ c"}, {"a b\r\nc", "\r\nc"}, {"a b", ""}};
  for (const auto& c : cases) {
    TextScanner scanner = Scan(c.text);
    scanner.SkipToLineEnd();
    EXPECT_EQ(Rest(scanner), c.rest) << c.text;
  }
}

}  // namespace
}  // namespace tsr
