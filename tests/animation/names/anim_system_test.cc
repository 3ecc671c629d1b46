/*
 * Checks how AnimSystem turns texts into name ids and back, and which animations it counts as
 * usable. An id is the byte offset of the text in the name pool, measured from GetAnimNameBase().
 * The static calls work on the installed system, so the fixture installs its own for each test and
 * puts the former one back.
 */
#include "animation/names/anim_system.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

class AnimSystemTest : public testing::Test {
 protected:
  // system_ is declared before previous_, so it is already constructed when its address is
  // installed here.
  AnimSystemTest() : previous_(SetAnimSystem(&system_)) {}
  // Runs before system_ is destroyed, so the installed pointer never outlives the object.
  ~AnimSystemTest() override { SetAnimSystem(previous_); }

  AnimSystem system_{1 << 16};
  AnimSystem* previous_;
};

TEST_F(AnimSystemTest, NullAndEmptyTextsHaveNoIdAndEqualTextsShareOne) {
  EXPECT_EQ(AnimSystem::NameId(nullptr), -1);
  EXPECT_EQ(AnimSystem::NameId(""), -1);
  EXPECT_EQ(AnimSystem::NameIdN(nullptr, 3), -1);
  EXPECT_EQ(AnimSystem::NameIdN("", 0), -1);

  // The copy lies at another address, so an equal id shows that texts are matched by content.
  std::string copy = "walk";
  const int32_t id = AnimSystem::NameId("walk");
  EXPECT_GE(id, 0);
  EXPECT_EQ(AnimSystem::NameId(copy.c_str()), id);
  EXPECT_STREQ(AnimNameText(id), "walk");
  EXPECT_EQ(AnimNameText(-1), nullptr);
}

TEST_F(AnimSystemTest, PrefixOfAPooledTextIsItsOwnName) {
  const int32_t whole = AnimSystem::NameId("walking");
  const char* pooled = AnimNameText(whole);

  // The pointer lies in the pool, but its offset can't serve as the id: the text there reads on to
  // "walking". The four letters need an entry of their own.
  const int32_t prefix = AnimSystem::NameIdN(pooled, 4);
  EXPECT_NE(prefix, whole);
  EXPECT_EQ(prefix, AnimSystem::NameId("walk"));
  EXPECT_EQ(AnimSystem::NameIdN("walking", 4), prefix);
  // At its full length the pooled text is its own copy.
  EXPECT_EQ(AnimSystem::NameIdN(pooled, 7), whole);
}

TEST_F(AnimSystemTest, PooledTextGivesItsOwnOffsetWithoutACopy) {
  const int32_t id = AnimSystem::NameId("run");
  // The byte count is taken after "run" was added, so the lookups below must leave it unchanged.
  const uint32_t used = system_.GetNamePool().UsedBytes();
  const char* pooled = AnimNameText(id);
  EXPECT_EQ(AnimSystem::NameId(pooled), id);
  EXPECT_EQ(AnimSystem::FindNameId(pooled), id);
  EXPECT_EQ(static_cast<int64_t>(pooled - GetAnimNameBase()), id);
  EXPECT_EQ(system_.GetNamePool().UsedBytes(), used);
}

TEST_F(AnimSystemTest, FindNameIdAddsNothing) {
  const uint32_t used = system_.GetNamePool().UsedBytes();
  EXPECT_EQ(AnimSystem::FindNameId("never pooled"), -1);
  EXPECT_EQ(AnimSystem::FindNameId(nullptr), -1);
  EXPECT_EQ(system_.GetNamePool().UsedBytes(), used);
  // A temporary string gives the same text at another address, so the lookup can't depend on the
  // literal's pointer.
  EXPECT_EQ(AnimSystem::FindNameId(std::string("never pooled").c_str()), -1);

  // FindNameId gives the empty text a real id, that of the pool's own empty text, whereas NameId
  // answers -1 for it.
  const int32_t empty = AnimSystem::FindNameId("");
  EXPECT_GE(empty, 0);
  EXPECT_EQ(AnimNameText(empty), system_.GetNamePool().EmptyText());
}

TEST_F(AnimSystemTest, UsableAnimationsHaveTracksAndKeys) {
  EXPECT_FALSE(AnimSystem::IsUsableAnimation(nullptr));
  EXPECT_FALSE(AnimSystem::IsUsableAnimation(system_.GetSharedEmptyAnimation()));

  // The animation becomes usable in steps: without tracks it is refused, with a track that has no
  // keys it is still refused, and one key is enough.
  RefPtr<Animation> animation(new Animation(10));
  EXPECT_FALSE(AnimSystem::IsUsableAnimation(animation.Get()));
  animation->GetData().tracks.push_back({0, {}});
  EXPECT_FALSE(AnimSystem::IsUsableAnimation(animation.Get()));
  animation->GetData().tracks[0].keys.push_back({});
  EXPECT_TRUE(AnimSystem::IsUsableAnimation(animation.Get()));
}

}  // namespace
}  // namespace tsr
