#pragma once
// The entity data hierarchy that world tools show and save: sub-scenes that
// name a parent entity file, and hierarchy items, which are layers (each
// bound to an entity file of its own) and the folders that group them. The
// items are containers of their own kind so that the tools can keep their
// working state beside the values.

#include <cstddef>
#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class SubSceneClass : public BaseClass {
  TSR_TYPED_ITEM(SubSceneClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t parent_index = BaseClass::kNotFound;
};

class EntityDataHierarchyItemClass : public BaseClass {
  TSR_TYPED_ITEM(EntityDataHierarchyItemClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "HierarchyItem";

  using BaseClass::BaseClass;
  uint32_t GetNamingKind() const override { return 1; }
  // An EntityDataHierarchyItem; null without memory.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t description_index = BaseClass::kNotFound;
};

class EntityDataLayerClass : public EntityDataHierarchyItemClass {
  TSR_TYPED_ITEM(EntityDataLayerClass, EntityDataHierarchyItemClass);

 public:
  static constexpr const char* kRegisteredName = "Layer";

  using EntityDataHierarchyItemClass::EntityDataHierarchyItemClass;
  // An EntityDataLayer; null without memory.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  // Without a source: Description first, then File and Index.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t file_index = BaseClass::kNotFound;
  inline static uint32_t index_index = BaseClass::kNotFound;
};

class EntityDataFolderClass : public EntityDataHierarchyItemClass {
  TSR_TYPED_ITEM(EntityDataFolderClass, EntityDataHierarchyItemClass);

 public:
  static constexpr const char* kRegisteredName = "Folder";

  using EntityDataHierarchyItemClass::EntityDataHierarchyItemClass;
  // An EntityDataFolder; null without memory.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  // Declares nothing of its own: a given source's declarations are all.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

// One item of the hierarchy. Besides its values it carries the tools' state,
// made empty here and released with the item.
class EntityDataHierarchyItem : public BaseSource {
  TSR_TYPED_ITEM(EntityDataHierarchyItem, BaseSource);

 public:
  EntityDataHierarchyItem(BaseClass* item_class, const ResourceName& name);

  // Items come from the small-block allocator; null when it has no block.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  void* GetToolObject() const { return tool_object_; }
  void SetToolObject(void* object) { tool_object_ = object; }
  // Containers the tools keep with the item; each entry holds a reference.
  GenericArray<RefPtr<BaseContainer>>& GetToolContainers() { return tool_containers_; }
  uint8_t GetToolByte(uint32_t which) const { return tool_bytes_[which & 1]; }
  void SetToolByte(uint32_t which, uint8_t value) { tool_bytes_[which & 1] = value; }
  uint64_t GetToolWord() const { return tool_word_; }
  void SetToolWord(uint64_t word) { tool_word_ = word; }
  uint32_t GetToolValue() const { return tool_value_; }
  void SetToolValue(uint32_t value) { tool_value_ = value; }

 private:
  void* tool_object_ = nullptr;
  GenericArray<RefPtr<BaseContainer>> tool_containers_;
  uint8_t tool_bytes_[2] = {0, 1};
  uint64_t tool_word_ = 0;
  uint32_t tool_value_ = 0;
};

class EntityDataLayer : public EntityDataHierarchyItem {
  TSR_TYPED_ITEM(EntityDataLayer, EntityDataHierarchyItem);

 public:
  using EntityDataHierarchyItem::EntityDataHierarchyItem;
};

class EntityDataFolder : public EntityDataHierarchyItem {
  TSR_TYPED_ITEM(EntityDataFolder, EntityDataHierarchyItem);

 public:
  using EntityDataHierarchyItem::EntityDataHierarchyItem;
};

}  // namespace tsr
