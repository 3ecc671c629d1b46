// The hierarchy item containers: what each descriptor makes, and what an
// item releases when it goes.
#include "entity/sources/entity_data_hierarchy.h"

#include <gtest/gtest.h>

#include "reflection/containers/base_source.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

// All four descriptors get the same name, and each container must report its class, its depth,
// that name and the descriptor that made it. Layer and folder lie one level below the hierarchy
// item, 7 against 6, while the sub-scene descriptor makes a plain BaseSource at depth 5.
TEST(EntityDataHierarchyTest, EachDescriptorMakesItsOwnKindOfItem) {
  EntityDataHierarchyItemClass item_class("HierarchyItem", nullptr);
  EntityDataLayerClass layer_class("Layer", nullptr);
  EntityDataFolderClass folder_class("Folder", nullptr);
  SubSceneClass sub_scene_class("SubScene", nullptr);
  // The layer needs its variables because the index is read by position at the end of the test;
  // the other descriptors are used here without a table.
  layer_class.RegisterVariables(nullptr, nullptr);
  ResourceName name;
  ResourceNameCreate(name, 0, DynStringBase("A1B2"), -1);

  struct Case {
    BaseClass* descriptor;
    const char* class_name;
    uint32_t depth;
  };
  const Case cases[] = {
      {&item_class, "EntityDataHierarchyItem", 6},
      {&layer_class, "EntityDataLayer", 7},
      {&folder_class, "EntityDataFolder", 7},
      {&sub_scene_class, "BaseSource", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.class_name);
    RefPtr<BaseContainer> made = c.descriptor->CreateContainer(name);
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->GetClassName(), c.class_name);
    EXPECT_EQ(made->GetDepth(), c.depth);
    EXPECT_EQ(made->GetClass(), c.descriptor);
    EXPECT_EQ(ResourceName::Compare(made->GetName(), name), 0);
    EXPECT_TRUE(made->IsA(BaseSource::kClassHash));
    EXPECT_FALSE(made->IsA(BaseItem::kClassHash));
    // The sub-scene's BaseSource is no hierarchy item, so the cast skips it and the starting
    // values are checked for the other three. Tool byte 1 starts at 1, unlike its neighbour.
    if (auto* item = ItemCast<EntityDataHierarchyItem>(made.Get())) {
      EXPECT_EQ(item->GetToolObject(), nullptr);
      EXPECT_TRUE(item->GetToolContainers().IsEmpty());
      EXPECT_EQ(item->GetToolByte(0), 0);
      EXPECT_EQ(item->GetToolByte(1), 1);
      EXPECT_EQ(item->GetToolWord(), 0u);
      EXPECT_EQ(item->GetToolValue(), 0u);
    }
  }
  RefPtr<BaseContainer> folder = folder_class.CreateContainer(name);
  EXPECT_TRUE(folder->IsA(EntityDataFolder::kClassHash));
  EXPECT_TRUE(folder->IsA(EntityDataHierarchyItem::kClassHash));
  // Folder and layer are siblings: both are hierarchy items, but neither is the other.
  EXPECT_FALSE(folder->IsA(EntityDataLayer::kClassHash));
  // The layer's values are those of its class, the index defaulting to 0.
  RefPtr<BaseContainer> layer = layer_class.CreateContainer(name);
  EXPECT_EQ(layer->GetInt(EntityDataLayerClass::index_index), 0);
}

TEST(EntityDataHierarchyTest, DestroyingALayerReleasesTheContainersItHolds) {
  EntityDataLayerClass layer_class("Layer", nullptr);
  layer_class.RegisterVariables(nullptr, nullptr);
  EntityDataFolderClass folder_class("Folder", nullptr);
  folder_class.RegisterVariables(nullptr, nullptr);
  RefPtr<BaseContainer> kept = folder_class.CreateContainer(ResourceName());
  RefPtr<BaseContainer> dropped = folder_class.CreateContainer(ResourceName());
  // Later counts are compared with this one, so the test does not depend on how many references a
  // new container starts with.
  const int32_t kept_count = kept->RefCount();

  RefPtr<BaseContainer> layer = layer_class.CreateContainer(ResourceName());
  auto* item = ItemCast<EntityDataHierarchyItem>(layer.Get());
  ASSERT_NE(item, nullptr);
  item->GetToolContainers().Push(kept);
  // The second push of the same container is deliberate: the array keeps duplicates and each entry
  // holds its own reference, hence the count of two more.
  item->GetToolContainers().Push(kept);
  item->GetToolContainers().Push(dropped);
  EXPECT_EQ(kept->RefCount(), kept_count + 2);

  // The last outside reference of `dropped` goes: the layer's keeps it alive;
  // the leak check fails the test if the layer never releases it.
  BaseContainer* dropped_raw = dropped.Get();
  // The raw pointer adds no reference, so the count of 1 read through it is the layer's own.
  dropped.Release();
  EXPECT_EQ(dropped_raw->RefCount(), 1);

  // This destroys the layer and with it its three entries, so `dropped_raw` must not be used from
  // here on. Both entries of `kept` go, which brings its count back to the starting one.
  layer.Release();
  EXPECT_EQ(kept->RefCount(), kept_count);
}

}  // namespace
}  // namespace tsr
