/*
 * Pins down the copy-on-write behaviour of DynStringBase: when strings share a block, when a
 * writer gets its own, and how large the new block is. Many tests compare data() pointers,
 * Capacity() and IsUnique() besides the text, so they fix the allocation policy and not just the
 * result. Tests that count heap blocks take GetHeapBlockCount() first and compare with it at the
 * end, so they hold only while nothing else changes that count in between.
 */
#include "system/strings/dyn_string.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "system/memory/memory.h"

namespace tsr {
namespace {

TEST(DynStringTest, EmptyStringIsNullAndAllocatesNothing) {
  int64_t blocks = GetHeapBlockCount();
  DynStringBase s;
  // A null pointer, a count of 0 and an empty text measured to its NUL all bring nothing to store,
  // so a string without a block stays without one. c_str() still answers a readable "" while
  // data() is null.
  s.Assign(nullptr, 0);
  s.Assign("abc", 0);
  s.Append("", -1);
  EXPECT_EQ(s.data(), nullptr);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(GetHeapBlockCount(), blocks);
}

TEST(DynStringTest, CopySharesTheBlockUntilOneSideWrites) {
  DynStringBase a = "hello";
  DynStringBase b = a;
  EXPECT_EQ(a.data(), b.data());
  EXPECT_FALSE(a.IsUnique());

  // The block is shared, so b must move to one of its own before it writes. That drops a holder
  // from the old block, which is why a is unique again afterwards.
  b.Append(" world");
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(b.c_str(), "hello world");
  EXPECT_TRUE(a.IsUnique());

  DynStringBase c = a;
  c.AppendChar('!');
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(c.c_str(), "hello!");

  DynStringBase d = a;
  // MakeUnique has to leave the shared block before it hands out a writable pointer, or a would
  // read "jello" too. With a length of 5 the new capacity is max(6, 13) = 13.
  d.MakeUnique()[0] = 'j';
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(d.c_str(), "jello");
  EXPECT_EQ(d.Capacity(), 13u);  // max(length + 1, length + 8)
}

TEST(DynStringTest, AssigningNothingToASharedStringGivesItAnOwnEmptyBlock) {
  DynStringBase a = "shared text";
  DynStringBase b = a;
  // The shared block cannot be emptied in place while a still reads it, so b gets a fresh one.
  // "shared text" has 11 characters, hence max(11, 1) = 11.
  b.Assign(nullptr, 0);
  EXPECT_NE(b.data(), nullptr);
  EXPECT_NE(b.data(), a.data());
  EXPECT_STREQ(b.c_str(), "");
  EXPECT_EQ(b.Capacity(), 11u);  // max(old length, 1)
  EXPECT_STREQ(a.c_str(), "shared text");

  const char* own = b.data();
  b.Assign("", 0);
  EXPECT_EQ(b.data(), own);  // a unique string keeps its block
}

// The start text is appended to an empty string first, so the second append meets a block that was
// itself sized by the growth rule. The capacity is what that second append leaves.
struct GrowthCase {
  const char* start;
  const char* appended;
  uint32_t capacity;
};

TEST(DynStringTest, AppendGrowsToAtLeastEightOverTheLength) {
  const GrowthCase cases[] = {
      {"", "ab", 8},                    // max(3, 0 + 8)
      {"", "abcdefghij", 11},           // max(11, 8)
      {"abcdefg", "x", 15},             // full capacity 8, length 7: max(9, 15)
      {"abcdefg", "xyzxyzxyzxyz", 20},  // max(20, 15)
  };
  for (const GrowthCase& c : cases) {
    DynStringBase s;
    s.Append(c.start);
    s.Append(c.appended);
    EXPECT_EQ(s.Capacity(), c.capacity) << c.start << "+" << c.appended;
    EXPECT_EQ(s.view(), (std::string(c.start) + c.appended).c_str());
  }
  DynStringBase s;
  // Seven characters and the terminator fill the block of 8 exactly. One more character needs 9,
  // and max(9, 7 + 8) = 15, so AppendChar grows by the same rule as Append.
  s.Append("abcdefg");
  ASSERT_EQ(s.Capacity(), 8u);
  s.AppendChar('h');
  EXPECT_EQ(s.Capacity(), 15u);
  EXPECT_STREQ(s.c_str(), "abcdefgh");
}

TEST(DynStringTest, AppendTakesACountOrRunsToTheNul) {
  DynStringBase s;
  s.Append("abcdef", 3);
  s.Append("XYZ", -1);
  EXPECT_STREQ(s.c_str(), "abcXYZ");
  EXPECT_EQ(s.Length(), 6u);
}

TEST(DynStringTest, ReserveKeepsAUniqueBlockThatIsLargeEnough) {
  DynStringBase s;
  ASSERT_TRUE(s.Reserve(16, 0, false));
  s.Append("text");
  const char* block = s.data();
  // Asking for less than the 16 already held must neither shrink nor replace a unique block. The
  // text survives although the last argument is false, because no new block is made.
  EXPECT_TRUE(s.Reserve(10, 0, false));
  EXPECT_EQ(s.data(), block);
  EXPECT_EQ(s.Capacity(), 16u);
  EXPECT_STREQ(s.c_str(), "text");
}

TEST(DynStringTest, ReserveWithKeepNeverCutsASharedText) {
  DynStringBase a = "a long enough text";
  DynStringBase b = a;
  // The request for 4 is smaller than the 18 characters of the text. As a still holds the block, b
  // needs a new one, and with the last argument true its size must cover the whole text and
  // terminator, not the 4 asked for.
  ASSERT_TRUE(b.Reserve(4, 0, true));
  EXPECT_STREQ(b.c_str(), "a long enough text");
  EXPECT_GT(b.Capacity(), b.Length());
  EXPECT_TRUE(b.IsUnique());

  DynStringBase c = a;
  ASSERT_TRUE(c.Reserve(4, 0, false));
  EXPECT_STREQ(c.c_str(), "");  // nothing kept: an empty, terminated text
  EXPECT_STREQ(a.c_str(), "a long enough text");
}

TEST(DynStringTest, AppendOfTheStringsOwnTextSurvivesGrowth) {
  DynStringBase s = "abcdefg";
  // The source lies in the very block that growth replaces, so the old block must stay readable
  // until its characters are copied.
  s.Append(s.c_str());
  EXPECT_STREQ(s.c_str(), "abcdefgabcdefg");
  // Source and destination are the same block: three characters from offset 7 move to the front.
  // Letting go of the block before reading them would lose the text.
  s.Assign(s.c_str() + 7, 3);
  EXPECT_STREQ(s.c_str(), "abc");
}

TEST(DynStringTest, AppendFormatUsesOnePassWhenTheHintSuffices) {
  DynStringBase s = "ab";
  // "42-x" has 4 characters, within the hint of 10. The capacity shows what was reserved before
  // formatting: 10 + 2 + 1 = 13, not the 7 bytes the result needs.
  EXPECT_TRUE(s.AppendFormat(10, "%d-%s", 42, "x"));
  EXPECT_STREQ(s.c_str(), "ab42-x");
  EXPECT_EQ(s.Capacity(), 13u);  // hint + position + 1
}

TEST(DynStringTest, AppendFormatFormatsTwiceIntoExactlyTheNeededBlock) {
  DynStringBase s = "ab";
  // The hint of 2 is too small for 20 characters. The first pass yields the full length, and the
  // second then has a block of 2 + 20 + 1 = 23.
  EXPECT_TRUE(s.AppendFormat(2, "%s", "0123456789abcdefghij"));
  EXPECT_STREQ(s.c_str(), "ab0123456789abcdefghij");
  EXPECT_EQ(s.Length(), 22u);
  EXPECT_EQ(s.Capacity(), 23u);

  DynStringBase empty;
  // Five digits and the terminator give 6, less than the 8 a first append would take: the second
  // pass adds no slack.
  EXPECT_TRUE(empty.AppendFormat(0, "%05d", 7));
  EXPECT_STREQ(empty.c_str(), "00007");
  EXPECT_EQ(empty.Capacity(), 6u);
}

TEST(DynStringTest, AppendFormatErrorKeepsTheOldText) {
  DynStringBase s = "kept";
  // The second holder shows that a failed format leaves the shared block alone as well as s.
  DynStringBase other = s;
  // A wide character the "C" locale cannot convert makes the formatting fail.
  EXPECT_FALSE(s.AppendFormat(0, "%ls", L"\u00e9"));
  EXPECT_STREQ(s.c_str(), "kept");
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_STREQ(other.c_str(), "kept");
}

TEST(DynStringTest, AppendFormatMayReadItsOwnText) {
  DynStringBase s = "0123456789";
  // The arguments point into the text being extended, so it must stay readable, terminator
  // included, until the last formatting pass is over. The result has 10 + 22 = 32 characters.
  EXPECT_TRUE(s.AppendFormat(0, "|%s|%s", s.c_str(), s.c_str()));
  EXPECT_STREQ(s.c_str(), "0123456789|0123456789|0123456789");
  DynStringBase shared = s;
  EXPECT_TRUE(shared.AppendFormat(0, "%.4s", shared.c_str()));
  EXPECT_STREQ(shared.c_str(), "0123456789|0123456789|01234567890123");
  EXPECT_STREQ(s.c_str(), "0123456789|0123456789|0123456789");
}

TEST(DynStringTest, ToFloatFallsBackForEmptyUnparsableAndOutOfRange) {
  struct Case {
    const char* text;
    double expected;
  } const cases[] = {
      {"12abc", 12.0}, {"abc", -1.0}, {"1e999", -1.0}, {"", -1.0}, {" 2.5", 2.5}, {"-0.25", -0.25},
  };
  // The fallback of -1.0 is no parsed value in the table, so a failed parse cannot be mistaken for
  // a number. "12abc" shows that trailing text is ignored, "1e999" that overflow falls back
  // instead of answering infinity.
  for (const Case& c : cases) {
    DynStringBase s = c.text;
    EXPECT_EQ(s.ToFloat(-1.0), c.expected) << c.text;
  }
  EXPECT_EQ(DynStringBase().ToFloat(3.0), 3.0);
}

TEST(DynStringTest, Utf16UnitsAreEncodedOneByOne) {
  // This surrogate pair stands for U+1F600, which standard UTF-8 writes in four bytes. Here each
  // unit is encoded alone in three, 0xD83D as ED A0 BD, which makes 6.
  const char16_t pair[] = {0xD83D, 0xDE00, 0};
  DynStringBase s;
  EXPECT_EQ(s.AssignUtf16(pair), 6u);
  EXPECT_EQ(s.view(), StringView("\xED\xA0\xBD\xED\xB8\x80"));

  // The units lie on both sides of a size limit: 0x07FF is the last to take two bytes, 0x0800 the
  // first to take three.
  const char16_t mixed[] = {u'A', 0x00E9, 0x20AC, 0x07FF, 0x0800, 0};
  EXPECT_EQ(s.AssignUtf16(mixed), 1u + 2 + 3 + 2 + 3);
  EXPECT_EQ(s.view(), StringView("A\xC3\xA9\xE2\x82\xAC\xDF\xBF\xE0\xA0\x80"));

  DynStringBase t;
  t.FromUtf16(mixed);
  EXPECT_EQ(t, s);
  t.FromUtf16(nullptr);
  EXPECT_STREQ(t.c_str(), "");
  EXPECT_EQ(s.AssignUtf16(u""), 0u);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(DynStringTest, AssignUtf16GrowsAsAppendingEachUnit) {
  DynStringBase s;
  // One append of all ten characters would have taken max(11, 8) = 11; ending at 15 shows that the
  // block grows unit by unit.
  s.AssignUtf16(u"abcdefghij");  // 8 after 'a', 15 after 'h'
  EXPECT_EQ(s.Capacity(), 15u);
  EXPECT_STREQ(s.c_str(), "abcdefghij");

  DynStringBase shared = "0123456789012345678";
  DynStringBase holder = shared;
  holder.AssignUtf16(u"xy");
  EXPECT_STREQ(holder.c_str(), "xy");
  EXPECT_EQ(holder.Capacity(), 19u);  // the emptied own block of max(old length, 1)
  EXPECT_STREQ(shared.c_str(), "0123456789012345678");
}

TEST(DynStringTest, HelpersForCStrEmptyStringAndNames) {
  DynStringBase s = "x";
  EXPECT_STREQ(StringAssignCStr(s, "assigned").c_str(), "assigned");
  EXPECT_STREQ(StringAssignCStr(s, nullptr).c_str(), "");

  EXPECT_EQ(&GetEmptyString(), &GetEmptyString());
  EXPECT_EQ(GetEmptyString().Length(), 0u);

  const char* name = "SomeName";
  const char* out = nullptr;
  // The caller's own pointer comes back, so nothing is copied and the name must outlive whoever
  // keeps the result.
  InternName(name, &out);
  EXPECT_EQ(out, name);
}

TEST(DynStringTest, MoveStealsAndCopyAssignmentShares) {
  DynStringBase a = "moved";
  const char* block = a.data();
  DynStringBase b = std::move(a);
  EXPECT_EQ(b.data(), block);
  DynStringBase c;
  c = b;
  EXPECT_EQ(c.data(), block);
  c = c;
  EXPECT_STREQ(c.c_str(), "moved");
  b.Release();
  // The second Release finds no block and must not count down again, or c would lose the text it
  // still holds.
  b.Release();
  EXPECT_EQ(b.data(), nullptr);
  EXPECT_TRUE(c.IsUnique());
}

TEST(DynStringTest, BlocksMayBeSharedAcrossThreads) {
  int64_t blocks = GetHeapBlockCount();
  {
    // The inner scope ends this string before the blocks are counted again.
    DynStringBase shared = "shared across threads";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&shared] {
        // The threads make and drop 80000 copies between them, all moving one reference count. A
        // lost update would free the block early or leave it shared after the joins. Each thread
        // also detaches 200 copies while the others go on copying.
        for (int i = 0; i < 20000; ++i) {
          DynStringBase copy = shared;
          if (i % 100 == 0) copy.AppendChar('!');  // a writer takes its own block
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(shared.IsUnique());
    EXPECT_STREQ(shared.c_str(), "shared across threads");
  }
  EXPECT_EQ(GetHeapBlockCount(), blocks);
}

}  // namespace
}  // namespace tsr
