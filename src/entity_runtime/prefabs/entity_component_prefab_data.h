#pragma once
// EntityComponentPrefabData: per component of a prefab, the script-visible
// data its component class attaches when the prefab's component data is
// built; every entity made from the prefab shares it.

#include <cstddef>

#include "script/instances/instance.h"
#include "system/core/base_item.h"
#include "system/core/disable_copy.h"

namespace tsr {

struct NativeConstruct;

class EntityComponentPrefabData : public ManagedNativeInstance, public BaseItem {
  TSR_TYPED_ITEM(EntityComponentPrefabData, BaseItem);

 public:
  // Made natively (by a component class).
  EntityComponentPrefabData() = default;
  // Placed by the script class in the VM's instance memory (`type` already stored there).
  explicit EntityComponentPrefabData(Class* type)
      : ManagedNativeInstance(type), in_vm_memory_(true) {}
  // Placed there for a new instance: the record's argument, when given, is the property source
  // (a BaseContainer) whose values fill the script members of the same names.
  explicit EntityComponentPrefabData(const NativeConstruct& record);
  EntityComponentPrefabData(const EntityComponentPrefabData&) = delete;
  EntityComponentPrefabData& operator=(const EntityComponentPrefabData&) = delete;

  // Script instance memory: the script VM's allocator while one exists.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // The last reference deletes the object: a native one itself, a VM-placed one through its
  // class.
  void Delete() override;
  // A script delete frees only VM memory: native memory is not the class's to give back.
  void DeleteObject() override;

 private:
  bool in_vm_memory_ = false;
};

}  // namespace tsr
