/*
 * Checks strings limited to N characters, whose block holds N + 1 bytes with the terminator and
 * takes nothing from the heap. A text that does not fit is cut to its first N characters and the
 * call answers false, so result and text are checked together. Capacity() is 0 until the block is
 * first taken, and again after Release. Path extensions, trimming and integer parsing are tested
 * on the same types.
 */
#include "system/strings/fixed_string.h"

#include <gtest/gtest.h>

#include <string>

#include "system/memory/memory.h"

namespace tsr {
namespace {

TEST(FixedStringTest, ReserveBeyondTheBlockFails) {
  FixedString32 s;
  // With 32 characters and a terminator, 33 is the largest request that can succeed. A refused
  // request leaves the capacity as it was, 0 here and 33 further down, and a later request for 10
  // is met by the block already held.
  EXPECT_FALSE(s.Reserve(34, 0, false));
  EXPECT_EQ(s.Capacity(), 0u);
  EXPECT_TRUE(s.Reserve(33, 0, false));
  EXPECT_EQ(s.Capacity(), 33u);
  EXPECT_FALSE(s.Reserve(34, 0, true));
  EXPECT_TRUE(s.Reserve(10, 0, true));
}

TEST(FixedStringTest, FormatsKeepTheFirstNCharacters) {
  int64_t blocks = GetHeapBlockCount();
  const std::string forty(40, 'z');
  FixedString32 s;
  EXPECT_FALSE(s.Format(8, "%s", forty.c_str()));
  EXPECT_EQ(s.Length(), 32u);
  EXPECT_EQ(s.view(), forty.substr(0, 32).c_str());

  s = "abc";
  // Three characters are already there, so 29 of the 40 still fit: 3 + 29 = 32.
  EXPECT_FALSE(s.AppendFormat(8, "%s", forty.c_str()));
  EXPECT_EQ(s.view(), ("abc" + forty.substr(0, 29)).c_str());

  s = "abc";
  // A hint below the six digits is no failure. Only the limit of 32 decides the answer, and 3 + 6
  // = 9 is within it.
  EXPECT_TRUE(s.AppendFormat(4, "%d", 123456));
  EXPECT_STREQ(s.c_str(), "abc123456");
  EXPECT_EQ(GetHeapBlockCount(), blocks);
}

TEST(FixedStringTest, AppendFormatVStartsAtTheGivenPosition) {
  FixedString64 s = "prefix:old";
  // AppendFormatV takes a va_list, which only a variadic function can build. The result is kept in
  // a variable because va_end must run before the return.
  auto format_at = [&s](uint32_t start, const char* format, ...) {
    va_list args;
    va_start(args, format);
    bool ok = s.AppendFormatV(start, 16, format, args);
    va_end(args);
    return ok;
  };
  // Position 7 is just behind "prefix:", so "old" is overwritten instead of being added to.
  EXPECT_TRUE(format_at(7, "%s", "new"));
  EXPECT_STREQ(s.c_str(), "prefix:new");
}

TEST(FixedStringTest, AppendsAndAssignsBeyondNAreCut) {
  FixedString32 s;
  const std::string thirty(30, 'a');
  EXPECT_TRUE(s.Assign(thirty.c_str()));
  EXPECT_TRUE(s.AppendChar('b'));
  // 31 of the 32 characters are in use, so only the 'c' fits. The call answers false although it
  // changed the text.
  EXPECT_FALSE(s.Append("cdef"));
  EXPECT_EQ(s.Length(), 32u);
  EXPECT_EQ(s.view(), (thirty + "bc").c_str());
  EXPECT_FALSE(s.AppendChar('x'));
  EXPECT_EQ(s.Length(), 32u);

  const std::string forty(40, 'q');
  EXPECT_FALSE(s.Assign(forty.c_str()));
  EXPECT_EQ(s.view(), forty.substr(0, 32).c_str());
}

TEST(FixedStringTest, AssignNothingEmptiesInPlaceOrStaysEmpty) {
  FixedString32 s;
  // Without a block there is nothing to empty, so none is taken. Once "text" has taken it,
  // assigning nothing only ends the text and the capacity stays 33.
  s.Assign(nullptr);
  EXPECT_EQ(s.Capacity(), 0u);
  s = "text";
  s.Assign("", 0);
  EXPECT_EQ(s.Capacity(), 33u);
  EXPECT_STREQ(s.c_str(), "");
  s.Release();
  s.ReleaseBuffer();
  EXPECT_EQ(s.Capacity(), 0u);
}

TEST(FixedStringTest, SetExtensionLooksOnlyInTheLastPathComponent) {
  // A dot counts only behind the last '/', '\\' or ':'. In "dir.old/file" it belongs to the
  // directory, so ".png" is added. Of several dots in the name the last one is replaced, and a
  // null extension still leaves the dot.
  struct Case {
    const char* path;
    const char* extension;
    const char* expected;
  } const cases[] = {
      {"dir.old/file", "png", "dir.old/file.png"},
      {"dir.old\\file", "png", "dir.old\\file.png"},
      {"C:a.b:file", "png", "C:a.b:file.png"},
      {"file.txt", "png", "file.png"},
      {"file", "png", "file.png"},
      {"dir/file.tar.gz", "zip", "dir/file.tar.zip"},
      {"file.txt", nullptr, "file."},
      {"", "png", ".png"},
  };
  for (const Case& c : cases) {
    FixedString512 s = c.path;
    EXPECT_TRUE(s.SetExtension(c.extension)) << c.path;
    EXPECT_STREQ(s.c_str(), c.expected) << c.path;
  }
}

TEST(FixedStringTest, TrimRemovesAsciiWhiteSpaceOnly) {
  // The byte 0xA0 is a no-break space in Latin-1, but it lies outside ASCII and must stay,
  // whatever the locale says.
  struct Case {
    const char* text;
    const char* trimmed;
    const char* right_trimmed;
  } const cases[] = {
      {"  a b \t\r\n", "a b", "  a b"},
      {"\v\fx", "x", "\v\fx"},
      {"none", "none", "none"},
      {" \t ", "", ""},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    FixedString64 both = c.text;
    both.Trim();
    EXPECT_STREQ(both.c_str(), c.trimmed) << '"' << c.text << '"';
    EXPECT_EQ(both.Length(), StrLen(c.trimmed));
    FixedString64 right = c.text;
    right.TrimRight();
    EXPECT_STREQ(right.c_str(), c.right_trimmed) << '"' << c.text << '"';
  }
}

TEST(FixedStringTest, ToIntFallsBackOutsideThe32BitRange) {
  // 2147483648 is one too many for 32 bits, and the twenty nines exceed even 64. Both must answer
  // the fallback, neither wrapped nor clamped to INT32_MAX.
  struct Case {
    const char* text;
    int32_t expected;
  } const cases[] = {
      {"42", 42},
      {"-17xyz", -17},
      {" 8", 8},
      {"abc", -1},
      {"", -1},
      {"2147483647", INT32_MAX},
      {"2147483648", -1},
      {"-2147483649", -1},
      {"99999999999999999999", -1},
  };
  for (const Case& c : cases) {
    FixedString32 s = c.text;
    EXPECT_EQ(s.ToInt(-1), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tsr
