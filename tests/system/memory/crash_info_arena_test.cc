#include "system/memory/crash_info_arena.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tsr {
namespace {

class CrashInfoArenaTest : public testing::Test {
 protected:
  std::string Text(uint32_t field) const {
    const CrashInfoText& text = arena_->field(field);
    return text.text == nullptr ? "<none>" : std::string(text.text, text.length);
  }

  // Zeroed, as the process-wide record is at start.
  std::unique_ptr<CrashInfoArena> arena_ = std::make_unique<CrashInfoArena>();
};

TEST_F(CrashInfoArenaTest, ReplacingATextMovesLaterTextsDown) {
  EXPECT_EQ(arena_->SetText(0, "first", true), 6u);
  EXPECT_EQ(arena_->SetText(1, "second", false), 6u);
  EXPECT_EQ(arena_->SetText(2, "third", true), 6u);
  EXPECT_EQ(arena_->used(), 18u);

  EXPECT_EQ(arena_->SetText(0, "replaced", true), 9u);
  EXPECT_EQ(arena_->used(), 21u);
  EXPECT_EQ(Text(0), "replaced");
  EXPECT_EQ(Text(1), "second");
  EXPECT_EQ(Text(2), "third");
  // The later texts moved to the start, the new copy follows them.
  EXPECT_EQ(arena_->field(1).text, arena_->field(0).text - 12);
  EXPECT_EQ(arena_->field(2).text[5], '\0');
  EXPECT_EQ(arena_->field(0).text[8], '\0');
}

TEST_F(CrashInfoArenaTest, ChangingTheTerminatorKeepsNeighbours) {
  // Each copy takes away exactly its own bytes, whatever the new call asks for.
  arena_->SetText(3, "abc", false);
  arena_->SetText(4, "def", true);
  arena_->SetText(3, "ghi", true);
  EXPECT_EQ(Text(4), "def");
  EXPECT_EQ(arena_->used(), 8u);
  arena_->SetText(4, "jk", false);
  EXPECT_EQ(Text(3), "ghi");
  EXPECT_EQ(arena_->field(3).text[3], '\0');
  EXPECT_EQ(arena_->used(), 6u);
}

TEST_F(CrashInfoArenaTest, TextThatDoesNotFitIsNotStored) {
  const std::string big(CrashInfoArena::kTextAreaSize - 10, 'x');
  EXPECT_EQ(arena_->SetText(0, big, false), CrashInfoArena::kTextAreaSize - 10);
  EXPECT_EQ(arena_->SetText(1, "0123456789", true), 10u);  // 11 bytes needed
  EXPECT_EQ(Text(1), "<none>");
  EXPECT_EQ(arena_->SetText(1, "0123456789", false), 10u);
  EXPECT_EQ(Text(1), "0123456789");
  EXPECT_EQ(arena_->used(), CrashInfoArena::kTextAreaSize);
  // The old text goes even when the new one does not fit.
  EXPECT_EQ(arena_->SetText(1, big, false), 10u);
  EXPECT_EQ(Text(1), "<none>");
  EXPECT_EQ(arena_->SetText(CrashInfoArena::kFieldCount, "x", false), 0u);
}

}  // namespace
}  // namespace tsr
