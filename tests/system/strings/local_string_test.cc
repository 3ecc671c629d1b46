/*
 * Checks strings that start in a block inside the object and move to the heap when the text
 * outgrows it. IsInline() tells which block is in use, and heap counts or pointer comparisons back
 * it up. A text that moves to the heap gives the inline block back, so the string can return to it
 * after Release. Copies and moves must treat the two blocks differently, since the inline one
 * lives and dies with its object.
 */
#include "system/strings/local_string.h"

#include <gtest/gtest.h>

#include <string>

#include "system/memory/memory.h"

namespace tsr {
namespace {

TEST(LocalStringTest, InlineUpTo128CharactersThenHeap) {
  int64_t blocks = GetHeapBlockCount();
  LocalString128 s;
  std::string text(128, 'x');
  s.Append(text.c_str());
  EXPECT_TRUE(s.IsInline());
  EXPECT_EQ(s.Capacity(), 129u);
  EXPECT_EQ(GetHeapBlockCount(), blocks);

  // 128 characters and the terminator filled all 129 bytes, so this character forces the move and
  // costs exactly one heap block.
  s.AppendChar('y');
  EXPECT_FALSE(s.IsInline());
  EXPECT_EQ(s.Capacity(), 136u);  // max(130, 128 + 8)
  EXPECT_EQ(s.view(), (text + "y").c_str());
  EXPECT_EQ(GetHeapBlockCount(), blocks + 1);

  s.Release();
  EXPECT_EQ(GetHeapBlockCount(), blocks);
  s.Append("short");
  EXPECT_TRUE(s.IsInline());  // the inline block was given back when the text left it
}

TEST(LocalStringTest, SmallRequestsTakeTheWholeInlineBlock) {
  LocalString16 s;
  // By the growth rule two characters would get 8 bytes. The inline block is handed out whole
  // instead, 16 + 1 = 17, so later appends within it need no new block.
  s.Append("ab");
  EXPECT_EQ(s.Capacity(), 17u);
  s.Release();
  EXPECT_EQ(s.Capacity(), 0u);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(LocalStringTest, CopiesTakeCharactersNeverTheInlineBlock) {
  LocalString32 a = "inline text";
  LocalString32 b = a;
  EXPECT_TRUE(b.IsInline());
  EXPECT_NE(b.c_str(), a.c_str());
  b.Append("!");
  EXPECT_STREQ(a.c_str(), "inline text");
  EXPECT_STREQ(b.c_str(), "inline text!");

  LocalString4 heap = "longer than four";
  ASSERT_FALSE(heap.IsInline());
  const char* block = heap.c_str();
  LocalString4 moved = std::move(heap);
  EXPECT_EQ(moved.c_str(), block);  // a heap text moves over
  EXPECT_EQ(heap.Length(), 0u);

  // The inline block cannot change owner, because it is part of a. Even a move has to copy the
  // characters here.
  LocalString32 from_inline = std::move(a);
  EXPECT_TRUE(from_inline.IsInline());
  EXPECT_STREQ(from_inline.c_str(), "inline text");
}

TEST(LocalStringTest, FormatReplacesAndGrowsToTheHeap) {
  LocalString16 s = "old";
  EXPECT_TRUE(s.Format(4, "%d", 12345));
  EXPECT_STREQ(s.c_str(), "12345");
  EXPECT_TRUE(s.IsInline());
  // The result has 10 + 1 + 10 = 21 characters, too many for the inline 17 bytes, so the heap
  // block is made for exactly 22.
  EXPECT_TRUE(s.Format(4, "%s-%s", "0123456789", "0123456789"));
  EXPECT_STREQ(s.c_str(), "0123456789-0123456789");
  EXPECT_FALSE(s.IsInline());
  EXPECT_EQ(s.Capacity(), 22u);
  EXPECT_TRUE(s.Format(0, "%s", "x"));
  EXPECT_STREQ(s.c_str(), "x");
}

TEST(LocalStringTest, LocalStringFormatCutsAtTheCapacityAndEmptiesOnAFormatError) {
  LocalString<16> text("old text");
  EXPECT_EQ(LocalStringFormat(text, 64, "%s-%d", "abc", 42), 6);
  EXPECT_STREQ(text.c_str(), "abc-42");
  // As vsnprintf: the full length is answered, capacity - 1 characters kept.
  EXPECT_EQ(LocalStringFormat(text, 4, "%s", "abcdef"), 6);
  EXPECT_STREQ(text.c_str(), "abc");
  // With a capacity of 0 no character is kept, yet the full length of 5 is still answered.
  EXPECT_EQ(LocalStringFormat(text, 0, "%d", 12345), 5);
  EXPECT_EQ(text.Length(), 0u);
  // A wide character the C locale cannot convert makes vsnprintf fail.
  text = "kept?";
  const wchar_t wide[] = {0x00E9, 0};
  // A failed format empties the text here, whereas AppendFormat on DynStringBase keeps the old
  // one.
  EXPECT_LT(LocalStringFormat(text, 16, "%ls", wide), 0);
  EXPECT_EQ(text.Length(), 0u);
  EXPECT_STREQ(text.c_str(), "");
}

TEST(LocalStringTest, OwnTextInTheInlineBlockSurvivesTheMoveToTheHeap) {
  LocalString16 s = "0123456789abcdef";
  ASSERT_TRUE(s.IsInline());
  // The source fills the inline block while the result goes to the heap, so the inline block may
  // be given up only after the copy. The later "again" shows that it was given up.
  s.Append(s.c_str());
  EXPECT_STREQ(s.c_str(), "0123456789abcdef0123456789abcdef");
  EXPECT_FALSE(s.IsInline());
  s.Release();
  s.Append("again");
  EXPECT_TRUE(s.IsInline());
}

}  // namespace
}  // namespace tsr
