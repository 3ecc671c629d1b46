/*
 * Creates the containers of the entity hierarchy classes and declares their variables. Each
 * CreateContainer goes through NewItem, whose new-expression uses the item's own operator new and
 * so takes the block from GlobalAllocator. Variables are described in static row tables, and each
 * row carries the address of the static index member that belongs to it. Layers build on the
 * declarations of the hierarchy item class, and folders add no row of their own.
 */
#include "entity/sources/entity_data_hierarchy.h"

#include "reflection/variables/variable_table.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {
namespace {

template <class Item>
RefPtr<BaseContainer> NewItem(BaseClass* item_class, const ResourceName& name) {
  // The items' operator new has no fallback for larger blocks, so an item that outgrows the limit
  // has to fail here, at compile time.
  static_assert(sizeof(Item) <= ISmallBlockAllocator::kMaxBlockSize,
                "the GlobalAllocator serves blocks of up to 640 bytes");
  // Because that operator new is noexcept, a null block skips the constructor and the result is a
  // null RefPtr.
  return RefPtr<BaseContainer>(new Item(item_class, name));
}

}  // namespace

void SubSceneClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // A resource picker's range text is the file extension it accepts.
  static const VariableRow kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "Parent",
       .editor_kind = "resourcePickerSimple",
       .range_text = "ent",
       .description = "Parent entity file",
       .index = &parent_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

RefPtr<BaseContainer> EntityDataHierarchyItemClass::CreateContainer(const ResourceName& name) {
  return NewItem<EntityDataHierarchyItem>(this, name);
}

void EntityDataHierarchyItemClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  // Layer and folder classes inherit description_index as the same single static, not as a copy of
  // their own.
  static const VariableRow kRows[] = {
      {.type = VariableType::kString,
       .name = "Description",
       .editor_kind = "editbox",
       .description = "User description",
       .index = &description_index},
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

RefPtr<BaseContainer> EntityDataLayerClass::CreateContainer(const ResourceName& name) {
  return NewItem<EntityDataLayer>(this, name);
}

void EntityDataLayerClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const VariableRow kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "File",
       .editor_kind = "resourcePickerSimple",
       .range_text = "ent",
       .description = "Physical entity file",
       .index = &file_index},
      {.type = VariableType::kInteger,
       .name = "Index",
       .default_text = "0",
       .editor_kind = "spinbox",
       .description = "Index of layer",
       .index = &index_index},
  };
  // The explicit template argument names the base class whose rows belong ahead of these two.
  RegisterVariableRows<EntityDataHierarchyItemClass>(*this, registry, parent, kRows,
                                                     &FindObjectClass);
}

RefPtr<BaseContainer> EntityDataFolderClass::CreateContainer(const ResourceName& name) {
  return NewItem<EntityDataFolder>(this, name);
}

void EntityDataFolderClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    InheritVariables(parent);
    return;
  }
  // The qualified call runs the base version on this object, so Description is declared for the
  // folder class itself.
  EntityDataHierarchyItemClass::RegisterVariables(registry, nullptr);
}

EntityDataHierarchyItem::EntityDataHierarchyItem(BaseClass* item_class, const ResourceName& name)
    : BaseSource(item_class, name) {}

void* EntityDataHierarchyItem::operator new(size_t size) noexcept {
  // The narrowing to 32 bits loses nothing for items made by NewItem, whose size is checked
  // against the block limit.
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void EntityDataHierarchyItem::operator delete(void* block) {
  if (block != nullptr) GlobalAllocator->Free(block);
}

}  // namespace tsr
