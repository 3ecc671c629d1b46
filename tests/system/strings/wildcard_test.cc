#include "system/strings/wildcard.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

struct WildcardCase {
  const char* text;
  const char* pattern;
  bool match;
};

TEST(WildcardMatchTest, Table) {
  const WildcardCase cases[] = {
      {"Data.txt", "*.TXT", true},
      {"a.b", "a?b", false},  // '?' does not match '.'
      {"axb", "a?b", true},
      {"", "**", true},
      {"", "", true},
      {"", "?", false},
      {"abc", "", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"abc", "a*", true},
      {"abc", "*", true},
      {"abc", "a**c", true},
      {"abcbd", "a*b?", true},  // the first 'b' fails, a later one matches
      {"abcbd", "a*bx", false},
      {"file.tar.gz", "*.gz", true},
      {"file.tar.gz", "*.tar", false},
      {"a", "a*", true},
      {"ABC", "abc", true},
      {"[\\]", "{|}", false},  // only 'A'-'Z' fold
  };
  for (const WildcardCase& c : cases) {
    EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.match)
        << '"' << c.text << "\" vs \"" << c.pattern << '"';
  }
}

TEST(WildcardMatchTest, NullTextNeverMatches) {
  EXPECT_FALSE(WildcardMatch(nullptr, "*"));
  EXPECT_FALSE(WildcardMatch(nullptr, ""));
  EXPECT_TRUE(WildcardMatch("", nullptr));
}

}  // namespace
}  // namespace tsr
