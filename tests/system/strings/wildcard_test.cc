#include "system/strings/wildcard.h"

#include <gtest/gtest.h>

#include <string>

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
      // Stars: none, one run or several; a star also takes dots.
      {"a.b.c", "*", true},
      {"a.b.c", "a*c", true},
      {"a.b.c", "*.*.*", true},
      {"a.b.c", "*.*.*.*", false},
      {"abab", "*ab", true},
      {"abab", "*ba", false},
      {"mississippi", "*sip*", true},
      {"mississippi", "m*iss*ppi", true},
      {"mississippi", "m*iss*ppx", false},
      {"aaab", "*a*b", true},
      {"aaab", "*a*a*a*a*b", false},
      // Question marks: exactly one character each, never a dot, also after a star.
      {"abc", "???", true},
      {"abc", "????", false},
      {"ab", "???", false},
      {"a.c", "???", false},
      {"a.c", "?*?", true},
      {"ab.c", "*?.c", true},
      {".c", "*?.c", false},
      {"x.y", "*?", true},
      {"x.", "*?", false},
      // Trailing stars match the empty rest; leading ones an empty start.
      {"abc", "abc*", true},
      {"abc", "abc***", true},
      {"abc", "***abc", true},
      {"abc", "abc?*", false},
      {"", "*?", false},
      {"", "a", false},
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

// Many stars against a long name that almost matches: every star would retry every split of
// the rest. The answer must come back at once rather than after years of backtracking.
TEST(WildcardMatchTest, ManyStarsAgainstALongNearMiss) {
  const std::string name(4096, 'a');
  std::string pattern;
  for (int i = 0; i < 24; ++i) pattern += "*a";
  EXPECT_FALSE(WildcardMatch(name.c_str(), (pattern + "*b").c_str()));
  EXPECT_TRUE(WildcardMatch(name.c_str(), (pattern + "*").c_str()));
  EXPECT_TRUE(WildcardMatch((name + "b").c_str(), (pattern + "*?").c_str()));
}

}  // namespace
}  // namespace tsr
