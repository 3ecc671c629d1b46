/*
 * Checks that one string arena gives equal texts one pointer and neither moves nor changes stored
 * texts while it grows by further blocks.
 */
#include "formats/lexer/c_parser_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tsr {
namespace {

TEST(StaticBufferTest, InternsAndKeepsTextsInPlaceAcrossBlocks) {
  std::unique_ptr<IStaticBuffer> arena(IStaticBuffer::Create(64));
  const char* first = arena->Intern("alpha");
  EXPECT_STREQ(first, "alpha");
  EXPECT_EQ(arena->Intern("alpha"), first);
  EXPECT_EQ(arena->Intern("alphabet", 5), first);
  EXPECT_EQ(arena->Intern(first), first);
  EXPECT_EQ(arena->Find("beta"), nullptr);
  EXPECT_TRUE(arena->Contains(first));
  // The test is by address: an equal text outside the arena is not contained.
  EXPECT_FALSE(arena->Contains("alpha"));
  EXPECT_EQ(arena->Alloc(0), nullptr);
  std::vector<const char*> names;
  for (int i = 0; i < 100; ++i)
    names.push_back(arena->Intern(("name" + std::to_string(i)).c_str()));
  EXPECT_GT(arena->BlockCount(), 1u);
  EXPECT_STREQ(first, "alpha");
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(arena->Find(("name" + std::to_string(i)).c_str()), names[i]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(names[i]) % 8, 0u);
  }
  char* top = static_cast<char*>(arena->AllocCopy(4, "xyz"));
  EXPECT_STREQ(top, "xyz");
  // The size repeats the AllocCopy above, xyz plus its terminator; the released bytes must still
  // be readable, and read as zero.
  arena->FreeTop(4);
  EXPECT_FALSE(arena->Contains(top));
  EXPECT_EQ(top[0], '\0');
}

}  // namespace
}  // namespace tsr
