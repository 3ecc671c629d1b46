#include "entity_runtime/prefabs/entity_component_prefab_data.h"

#include "reflection/containers/base_container.h"
#include "script/binder/base_source_script_binder.h"
#include "script/instances/managed_alloc.h"
#include "script/types/script_class.h"

namespace tsr {

EntityComponentPrefabData::EntityComponentPrefabData(const NativeConstruct& record)
    : EntityComponentPrefabData(record.type) {
  if (auto* source = static_cast<BaseContainer*>(record.native_arg)) {
    BaseSourceScriptBinder::WriteToInstance(this, record.type, source);
  }
}

void* EntityComponentPrefabData::operator new(size_t size) noexcept {
  return ManagedAlloc(size);
}

void EntityComponentPrefabData::operator delete(void* block) {
  ManagedFree(block);
}

void EntityComponentPrefabData::Delete() {
  if (in_vm_memory_) {
    if (Class* type = GetClass()) type->DeleteInstance(this);
    return;
  }
  // Made natively (ManagedAlloc): the memory goes back the same way, whatever
  // script class the object was shown to scripts with.
  delete this;
}

void EntityComponentPrefabData::DeleteObject() {
  if (in_vm_memory_) ManagedNativeInstance::DeleteObject();
}

}  // namespace tsr
