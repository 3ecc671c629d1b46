#pragma once
// The descriptors of localisation string tables: one entry with its
// identifier (StringTableItemClass; a game's item class derives from it), a
// table of such entries (StringTableClass) and the compact runtime form with
// parallel identifier and text arrays (StringTableRuntimeClass). Their memory
// comes from the GlobalAllocator.

#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class StringTableItemClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(StringTableItemClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  // Declares "Id" inside the category "Default".
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t id_index = BaseClass::kNotFound;
};

class StringTableClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(StringTableClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t item_class_name_index = BaseClass::kNotFound;
  inline static uint32_t items_index = BaseClass::kNotFound;
};

class StringTableRuntimeClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(StringTableRuntimeClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t ids_index = BaseClass::kNotFound;
  inline static uint32_t texts_index = BaseClass::kNotFound;
};

}  // namespace tsr
