/*
 * Checks the free functions on terminated, wide and counted texts: lengths, copies, comparisons,
 * searches and path stripping. Bytes compare as unsigned values, and case folding touches ASCII
 * letters only. FindSubstring takes explicit lengths, so zero bytes may be part of its input. The
 * larger tests run through a table and print the case that failed.
 */
#include "system/strings/text.h"

#include <gtest/gtest.h>

#include <string>

#include "system/strings/dyn_string.h"

namespace tsr {
namespace {

// StrICmp may answer any difference of characters, so the table can compare only its direction.
// One of the two comparisons is 1 at most, which gives 1, 0 or -1.
int Sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(TextTest, LengthsAndCopies) {
  EXPECT_EQ(StrLen("abc"), 3u);
  EXPECT_EQ(StrLen(nullptr), 0u);
  EXPECT_EQ(WStrLen(u"ab\u00e9"), 3u);

  char buffer[8];
  EXPECT_EQ(StrCpy(buffer, "abc"), buffer);
  EXPECT_STREQ(buffer, "abc");

  // The filling shows what was written: a size of 1 has room for the terminator alone, so the
  // second byte must still be 'x'.
  std::fill(std::begin(buffer), std::end(buffer), 'x');
  EXPECT_STREQ(StrCopyN(buffer, "abc", 1), "");
  EXPECT_EQ(buffer[1], 'x');
  EXPECT_STREQ(StrCopyN(buffer, "abcdefghij", 8), "abcdefg");
  EXPECT_STREQ(StrCopyN(buffer, "ab", 8), "ab");
}

TEST(TextTest, ComparisonsAreUnsignedAndFoldOnlyAsciiLetters) {
  // "\x80" sorts above "a", which a signed char would turn round. The bytes C3 89 and C3 A9 are
  // 'É' and 'é' in UTF-8; they stay different because only ASCII letters fold.
  struct Case {
    const char* a;
    const char* b;
    int cmp;   // StrCmp, exact
    int icmp;  // sign of StrICmp
  } const cases[] = {
      {"a", "b", -1, -1},     {"b", "a", 1, 1},      {"abc", "abc", 0, 0},
      {"ab", "abc", -1, -1},  {"abc", "ab", 1, 1},   {"\x80", "a", 1, 1},
      {"ABC", "abd", -1, -1}, {"ABC", "abc", -1, 0}, {"\xC3\x89", "\xC3\xA9", -1, -1},
      {"[", "a", -1, -1},  // '[' sits between 'Z' and 'a': unfolded it stays below 'a'
      {"", "", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrCmp(c.a, c.b), c.cmp) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(StrICmp(c.a, c.b)), c.icmp) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(StrICmp("ABC", "abd"), 'c' - 'd');
  EXPECT_EQ(StrNCmp("abcX", "abcY", 3), 0);
  EXPECT_EQ(StrNCmp("abcX", "abcY", 4), 'X' - 'Y');
  EXPECT_EQ(StrNCmp("a", "b", 0), 0);
  // Read as signed, 0xFF would be -1 and the difference -98 instead of 158.
  EXPECT_EQ(StrNCmp("\xFF", "a", 1), 0xFF - 'a');
  EXPECT_EQ(StrNICmp("HELLOx", "helloy", 5), 0);
  EXPECT_LT(StrNICmp("HELLOx", "helloy", 6), 0);
}

TEST(TextTest, WideCaseInsensitiveComparison) {
  const char16_t* same = u"Text";
  EXPECT_EQ(WStrICmp(same, same), 0);
  EXPECT_EQ(WStrICmp(u"TEXT", u"text"), 0);
  EXPECT_LT(WStrICmp(u"abc", u"ABD"), 0);
  EXPECT_GT(WStrICmp(u"abcd", u"ABC"), 0);
}

TEST(TextTest, CharacterAndWideSubstringSearch) {
  const char* text = "a/b/c";
  EXPECT_EQ(StrChr(text, '/'), text + 1);
  // The terminator counts as part of the text in this search, so '\0' is found at offset 5 and not
  // reported as missing.
  EXPECT_EQ(StrChr(text, '\0'), text + 5);
  EXPECT_EQ(StrChr(text, 'z'), nullptr);

  const char16_t* wide = u"haystack";
  EXPECT_EQ(WStrStr(wide, u"st"), wide + 3);
  EXPECT_EQ(WStrStr(wide, u""), wide);
  EXPECT_EQ(WStrStr(wide, u"stackz"), nullptr);
  EXPECT_EQ(WStrStr(wide, u"k"), wide + 7);

  StringView view("a,b,,c", 5);
  EXPECT_EQ(view.FindChar(','), 1u);
  EXPECT_EQ(view.FindChar(',', 2), 3u);
  EXPECT_EQ(view.FindChar('c'), StringView::kNotFound);  // past the view's length
  // A start equal to the view's length is allowed and finds nothing.
  EXPECT_EQ(view.FindChar('a', 5), StringView::kNotFound);
}

TEST(TextTest, FindSubstringMatchesKnuthMorrisPratt) {
  // No match is answered by the haystack's length, as is an empty needle. In "aaaab" the needle
  // "aaab" fails after three characters; the search falls back to two matched ones, goes on
  // without rereading, and finds the match at 1.
  struct Case {
    std::string haystack;
    std::string needle;
    uint64_t expected;
  } const cases[] = {
      {"aaaab", "aaab", 1},
      {"b", "ab", 1},
      {"abc", "", 3},
      {"abababca", "ababca", 2},
      {"abcabcabd", "abcabd", 3},
      {"xyz", "xyz", 0},
      {"xyzxyz", "zx", 2},
      {"aabaabaaa", "aabaaa", 3},
      {"abc", "abd", 3},
      {std::string("a\0b\0c", 5), std::string("\0c", 2), 3},
      {std::string(200, 'a') + "b", std::string(100, 'a') + "b", 100},  // long failure table
  };
  for (const Case& c : cases) {
    SearchView haystack{c.haystack.data(), c.haystack.size()};
    SearchView needle{c.needle.data(), c.needle.size()};
    EXPECT_EQ(FindSubstring(haystack, needle), c.expected) << c.haystack << " / " << c.needle;
  }
}

TEST(TextTest, ZeroBytesAndPackedStrings) {
  const char block[] = "one\0two\0\0three";
  // sizeof includes the terminator the compiler adds to the literal, which is the fourth zero
  // byte.
  EXPECT_EQ(CountZeroBytes(block, sizeof(block)), 4u);
  EXPECT_EQ(CountZeroBytes(block, 3), 0u);

  const char* parts[4];
  // Two zero bytes in a row enclose an empty string, which takes a slot of its own.
  SplitPackedStrings(parts, block, 4);
  EXPECT_STREQ(parts[0], "one");
  EXPECT_STREQ(parts[1], "two");
  EXPECT_STREQ(parts[2], "");
  EXPECT_STREQ(parts[3], "three");
}

TEST(TextTest, StripToFileNameKeepsWhatFollowsTheLastSeparator) {
  struct Case {
    const char* path;
    const char* name;
  } const cases[] = {
      {"dir\\sub/file.txt", "file.txt"},
      {"C:file", "file"},
      {"file", "file"},
      {"dir/", ""},
      {"", ""},
      {"a/b\\c:d", "d"},
  };
  for (const Case& c : cases) {
    DynStringBase path = c.path;
    // This copy shares the block with path, so stripping must detach before it moves any
    // characters.
    DynStringBase other = path;
    StripToFileName(path);
    EXPECT_STREQ(path.c_str(), c.name) << c.path;
    EXPECT_STREQ(other.c_str(), c.path) << "a shared holder must not change";
  }
}

}  // namespace
}  // namespace tsr
