#include "script/instances/instance.h"

#include "script/types/script_class.h"
#include "script/values/value_rules.h"

namespace tsr {

bool Instance::IsInstanceOf(const Class* type) const {
  return class_ != nullptr && type != nullptr && class_->InheritsFrom(type);
}

void* Instance::GetStorageAt(uint32_t byte_offset) const {
  char* self = reinterpret_cast<char*>(const_cast<Instance*>(this));
  return self + class_->nativeSize + byte_offset;
}

void* Instance::GetVariablePtr(uint32_t index) const {
  return GetStorageAt(uint32_t{class_->variables[index]->memberSlot} * 4u);
}

VariableRef Instance::GetVariableRef(uint32_t index) const {
  return {GetVariablePtr(index), class_->variables[index]};
}

void Instance::DeleteObject() {
  // A detached native object belongs to native code: there is nothing the VM may free.
  if (class_ != nullptr) class_->DeleteInstance(this);
}

void ManagedScriptInstance::Delete() {
  if (Class* type = GetClass()) type->DeleteInstance(this);
}

void ManagedScriptInstance::DeleteObject() {
  // The tracker outlives the object (its target turns null), so it is held across the delete.
  RefPtr<WeakPtrTracker> tracker(GetWeakRef());
  if (Class* type = GetClass()) type->DeleteInstance(this);
}

void ManagedNativeInstance::DeleteObject() {
  if (Class* type = GetClass()) type->DeleteInstance(this);
}

}  // namespace tsr
