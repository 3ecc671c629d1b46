/*
 * Checks the state bits of an entity's flag word: which ones a new entity starts with, and how
 * IsDeleted and IsDying read them. Flag words are put straight into an entity, so no world or
 * deletion is needed.
 */
#include "entity_runtime/entities/entity.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tsr {
namespace {

// Flags as the world and Delete leave them.
struct FlaggedEntity : Entity {
  // Replaces the starting flags entirely, so a case sees just its own bits.
  explicit FlaggedEntity(uint32_t flags) { flags_ = flags; }
};

TEST(EntityTest, ANewEntityAwaitsItsTransformAndLinkAndIsAlive) {
  Entity entity;
  EXPECT_EQ(entity.GetFlags(), 0x20800000u);
  EXPECT_EQ(entity.GetFlags(), Entity::TRANSFORM_DIRTY | Entity::UPDATE_LINK);
  EXPECT_FALSE(entity.IsDeleted());
  EXPECT_FALSE(entity.IsDying());
}

TEST(EntityTest, DeletedIsBit31AndDyingAlsoCoversDestroying) {
  struct Case {
    uint32_t flags;
    bool deleted;
    bool dying;
  };
  // Dying means either of the top two bits, deleted the top one alone; 0x80000201 shows that low
  // bits do not disturb the answer.
  const Case cases[] = {
      {0, false, false},         {0x3FFFFFFF, false, false},  // every other bit
      {0x40000000, false, true},                              // DESTROYING
      {0x80000000, true, true},                               // DELETED
      {0xC0000000, true, true},  {0x80000201, true, true},
  };
  for (const Case& c : cases) {
    FlaggedEntity entity(c.flags);
    EXPECT_EQ(entity.IsDeleted(), c.deleted) << std::hex << c.flags;
    EXPECT_EQ(entity.IsDying(), c.dying) << std::hex << c.flags;
  }
  EXPECT_EQ(Entity::DELETED, 0x80000000u);
  EXPECT_EQ(Entity::DESTROYING, 0x40000000u);
}

}  // namespace
}  // namespace tsr
