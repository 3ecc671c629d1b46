/*
 * Checks how entities made from placed sources obtain their prefab data. The first user of a
 * prefab has the data made and its component entries built, later users share it, and the prefab
 * base forgets it when the last user leaves. The outcome of the build stays on the prefab base
 * beyond that, which the counters of the fixture's entity class make visible. A placed source with
 * its own components array gets a separate prefab base.
 */
#include "entity_runtime/prefabs/entity_prefab_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "entity/sources/entity_prefab_base.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_runtime_fixture.h"
#include "entity_runtime/prefabs/entity_from_source.h"

namespace tsr {
namespace {

class EntityPrefabDataTest : public test::EntityFilesTest {
 protected:
  EntityPrefabDataTest() {
    LoadPrefabs("prefabs.et");
    LoadPlaced("placed.et");
  }
  ~EntityPrefabDataTest() override {
    // Deletes what the test did not drop. This runs before the base fixture is torn down, while
    // the sources and the entity class still exist.
    for (Entity* entity : entities_) entity->Delete();
  }

  // Runs the normal initialisation from a source, but with no world, so that deleting the entity
  // ends its use of the prefab data at once.
  Entity* MakeFrom(const char* placed) {
    auto* entity = new Entity();
    const EntityTransform identity = EntityTransform::Identity();
    const EntitySpawnParams params{nullptr, Placed(placed), nullptr, 0, &identity, &identity};
    InitEntityFromSource(entity, params);
    entities_.push_back(entity);
    return entity;
  }
  void Drop(Entity* entity) {
    // Taken off the list first, or the fixture's destructor would delete the entity a second time.
    std::erase(entities_, entity);
    entity->Delete();
  }
  // Identifies each entry by its first integer value, in build order, and expects every entry to
  // be at the top level, with no parent.
  static std::vector<int32_t> EntrySizes(const EntityPrefabData* data) {
    std::vector<int32_t> sizes;
    for (const EntityComponentEntry& entry : data->GetEntries()) {
      EXPECT_EQ(entry.parent_index, -1);
      sizes.push_back(entry.source->GetInt(0));
    }
    return sizes;
  }

  std::vector<Entity*> entities_;
};

TEST_F(EntityPrefabDataTest, EntitiesOfOnePrefabShareItsDataUntilTheLastUserLeaves) {
  auto* door = ItemCast<EntityPrefabBase>(Prefab("prefabs/door.et"));
  ASSERT_NE(door, nullptr);
  Entity* front = MakeFrom("front");
  Entity* back = MakeFrom("back");
  EntityPrefabData* shared = front->GetPrefabData();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(back->GetPrefabData(), shared);
  EXPECT_EQ(shared->GetSource(), door);
  EXPECT_EQ(front->GetPrefabSource(), door);
  EXPECT_EQ(EntrySizes(shared), (std::vector<int32_t>{1, 2}));
  // The base counts its users separately from references. Its own pointer to the data holds no
  // reference, which is why the reference count below is 2 and not 3.
  EXPECT_EQ(door->users.load(), 2);
  EXPECT_EQ(door->prefabData, shared);
  EXPECT_EQ(door->buildState, EntityPrefabBase::kBuilt);
  // Collected, validated and made once for both.
  EXPECT_EQ(entity_class_.prefab_data_made, 1);
  EXPECT_EQ(entity_class_.collections, 1);
  EXPECT_EQ(entity_class_.validations, 1);
  EXPECT_EQ(shared->RefCount(), 2) << "the entities hold the only references";

  Drop(front);
  EXPECT_EQ(door->prefabData, shared);
  // The last user takes the data with it, so `shared` must not be used from here on.
  Drop(back);
  EXPECT_EQ(door->users.load(), 0);
  EXPECT_EQ(door->prefabData, nullptr);

  // A new user after all left: made and built again, without validation.
  Entity* again = MakeFrom("front");
  ASSERT_NE(again->GetPrefabData(), nullptr);
  EXPECT_EQ(EntrySizes(again->GetPrefabData()), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(entity_class_.prefab_data_made, 2);
  EXPECT_EQ(entity_class_.collections, 2);
  // Data and entries were made a second time, but the prefab had already passed validation and is
  // not validated again.
  EXPECT_EQ(entity_class_.validations, 1);
}

TEST_F(EntityPrefabDataTest, AFailedBuildIsNotTriedAgain) {
  auto* broken = ItemCast<EntityPrefabBase>(Prefab("prefabs/broken.et"));
  ASSERT_NE(broken, nullptr);
  // Makes validation fail. The entity still receives prefab data, only without entries.
  entity_class_.accept = false;
  Entity* first = MakeFrom("cracked");
  ASSERT_NE(first->GetPrefabData(), nullptr);
  EXPECT_TRUE(first->GetPrefabData()->GetEntries().IsEmpty());
  EXPECT_EQ(broken->buildState, EntityPrefabBase::kBuildFailed);
  EXPECT_EQ(entity_class_.validations, 1);
  Drop(first);

  // Validation would succeed now, so entries that stay empty can come only from the remembered
  // failure.
  entity_class_.accept = true;
  Entity* second = MakeFrom("cracked");
  ASSERT_NE(second->GetPrefabData(), nullptr);
  EXPECT_TRUE(second->GetPrefabData()->GetEntries().IsEmpty());
  EXPECT_EQ(broken->buildState, EntityPrefabBase::kBuildFailed);
  EXPECT_EQ(entity_class_.prefab_data_made, 2) << "new data for the new first user";
  EXPECT_EQ(entity_class_.collections, 1) << "but no second build";
  EXPECT_EQ(entity_class_.validations, 1);
}

TEST_F(EntityPrefabDataTest, AnOwnComponentsArrayBelowAPrefabGetsAPrivatePrefabBase) {
  auto* door = ItemCast<EntityPrefabBase>(Prefab("prefabs/door.et"));
  Entity* custom = MakeFrom("custom");
  EntityPrefabData* data = custom->GetPrefabData();
  ASSERT_NE(data, nullptr);
  auto* own = ItemCast<EntityPrefabBase>(data->GetSource());
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, door);
  EXPECT_FALSE(data->GetPrefabName());
  // The private base has no prefab name of its own but descends from the shared prefab, which is
  // how it inherits that prefab's entries.
  EXPECT_EQ(own->GetAncestor(), door);
  // Its own array (the file's reading puts the inherited entries before its own).
  EntitySource* source = Placed("custom");
  std::vector<int32_t> own_sizes;
  for (int32_t i = 0; i < source->GetComponentCount(); ++i) {
    own_sizes.push_back(source->GetComponent(static_cast<uint32_t>(i))->GetInt(0));
  }
  ASSERT_TRUE(source->IsSetHere(test::CountingEntityClass::kComponents));
  // The 9 belongs to the placed entity itself and comes after the inherited entries. The built
  // data must keep that same order.
  EXPECT_EQ(own_sizes.back(), 9);
  EXPECT_EQ(EntrySizes(data), own_sizes);
  EXPECT_EQ(door->users.load(), 0) << "the shared prefab has no user";
  EXPECT_EQ(own->users.load(), 1);

  // The prefab itself placed as an entity uses its own data.
  Entity* front = MakeFrom("front");
  // The private base did not take the place of the shared one: an entity without its own array
  // still uses the door prefab and becomes its first user.
  EXPECT_EQ(front->GetPrefabData()->GetSource(), door);
  EXPECT_EQ(door->users.load(), 1);
}

}  // namespace
}  // namespace tsr
