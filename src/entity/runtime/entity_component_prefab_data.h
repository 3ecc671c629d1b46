#pragma once
// EntityComponentPrefabData: per component of a prefab, the script-visible
// data its component class attaches when the prefab's component data is
// built; every entity made from the prefab shares it.

#include <cstddef>

#include "script/instance.h"
#include "system/core/base_item.h"
#include "system/core/disable_copy.h"

namespace tsr {

class EntityComponentPrefabData : public ManagedNativeInstance, public BaseItem {
  TSR_TYPED_ITEM(EntityComponentPrefabData, BaseItem);

 public:
  EntityComponentPrefabData() = default;
  explicit EntityComponentPrefabData(Class* type) : ManagedNativeInstance(type) {}
  EntityComponentPrefabData(const EntityComponentPrefabData&) = delete;
  EntityComponentPrefabData& operator=(const EntityComponentPrefabData&) = delete;

  // Script instance memory: the script VM's allocator while one exists.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // The last reference deletes the object.
  void Delete() override;
};

}  // namespace tsr
