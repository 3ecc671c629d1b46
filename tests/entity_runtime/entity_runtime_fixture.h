#pragma once
// The fixture of the runtime tests that read entity files: the counting
// entity class with its component class in a registry, a collection for the
// prefabs (made as prefab bases) and one for the placed sources.

#include <string>

#include <gtest/gtest.h>

#include "entity/entity_file_loader.h"
#include "entity/sources/entity_data.h"
#include "entity_runtime/world_test_support.h"
#include "reflection/classes/class_registry.h"

namespace tsr::test {

class EntityFilesTest : public ::testing::Test {
 protected:
  EntityFilesTest() : entity_class_(&component_class_) {
    g_entity_components_index = CountingEntityClass::kComponents;
    registry_.AddClass(&entity_class_);
    registry_.AddClass(&component_class_);
    prefabs_->enabled = 1;
    prefabs_->flags = EntityData::kMakePrefabBases;
    placed_->enabled = 1;
  }
  ~EntityFilesTest() override { g_entity_components_index = -1; }

  // Reads a file of prefabs; each becomes an ancestor files may name.
  void LoadPrefabs(const char* file) {
    // IDs go on from file to file: a repeated one would drop the source.
    EntityFileLoader loader(*prefabs_, {&entity_class_}, {}, next_id_);
    ASSERT_TRUE(loader.Load(file, &registry_));
    next_id_ = loader.next_id();
    for (const RefPtr<EntitySource>& source : prefabs_->sources) {
      entity_class_.prefabs[ResourceName::GetPath(source->GetName()).data()] = source.Get();
    }
  }
  void LoadPlaced(const char* file) {
    EntityFileLoader loader(*placed_, {&entity_class_}, {}, next_id_);
    ASSERT_TRUE(loader.Load(file, &registry_));
    next_id_ = loader.next_id();
  }
  EntitySource* Placed(const char* name) const { return placed_->FindSourceByName(name); }
  EntitySource* Prefab(const char* name) const { return prefabs_->FindSourceByName(name); }

  ComponentClass component_class_;
  CountingEntityClass entity_class_;
  ClassRegistry registry_;
  RefPtr<EntityData> prefabs_{new EntityData};
  RefPtr<EntityData> placed_{new EntityData};
  uint64_t next_id_ = 1000;
};

}  // namespace tsr::test
