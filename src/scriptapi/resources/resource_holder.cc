/*
 * Keeps engine resources alive for scripts by tying one counted reference to the lifetime of a
 * holder object. A holder lives either on the heap, made by a native, or in VM instance memory,
 * and in_vm_memory_ decides how it is detached and freed. Natives return resources through
 * SetResourceHolderResult, and Load uses the same path.
 */
#include "scriptapi/resources/resource_holder.h"

#include <cstring>

#include "reflection/containers/base_container.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "scriptapi/engine/resource_loading.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_manager.h"
#include "system/resources/resource_name.h"

namespace tsr::API {
namespace {

// The instance type name is compared, not the script class name "Resource". HolderArg's
// static_cast depends on this test.
bool IsHolder(const Instance* instance) {
  return instance != nullptr && instance->GetClass() != nullptr &&
         std::strcmp(instance->GetClass()->GetInstanceTypeName(), "BaseResourceObjectHolder") == 0;
}

}  // namespace

BaseResourceObjectHolder::BaseResourceObjectHolder(BaseResourceObject* held) {
  // Matched by the ReleaseReference in the destructor, so the held pointer must not be replaced
  // without moving the reference too.
  AddReference(held);
  resource = held;
  if (Class* type = LinkedResourceHolderClass()) type->AttachInstance(this);
}

BaseResourceObjectHolder::BaseResourceObjectHolder(Class* type)
    : ManagedNativeInstance(type), in_vm_memory_(true) {}

BaseResourceObjectHolder::~BaseResourceObjectHolder() {
  // Only a heap holder attached itself in its constructor, so only that kind detaches here.
  if (!in_vm_memory_) {
    if (Class* type = GetClass()) type->DetachInstance(this);
  }
  ReleaseReference(resource);
  resource = nullptr;
}

void BaseResourceObjectHolder::Delete() {
  if (in_vm_memory_) {
    // VM memory must go back through the class that supplied it; plain delete is only for heap
    // holders.
    if (Class* type = GetClass()) type->DeleteInstance(this);
    return;
  }
  delete this;
}

void BaseResourceObjectHolder::DeleteObject() {
  // A heap holder goes with its references; only VM memory is the class's to free.
  if (in_vm_memory_) ManagedNativeInstance::DeleteObject();
}

BaseResourceObjectHolder* HolderArg(const ScriptArgs* args, uint32_t index) {
  Instance* instance = GetInstanceArg(args, index);
  return IsHolder(instance) ? static_cast<BaseResourceObjectHolder*>(instance) : nullptr;
}

void SetResourceHolderResult(Funct* funct, BaseResourceObject* resource) {
  Variable* result = funct != nullptr ? funct->result : nullptr;
  // Tested before anything is allocated, so an unsuitable result creates no holder and takes no
  // reference.
  if (!CanReceiveScalar(result, KIND_CLASS)) return;
  HandOutNewObject(result, LinkedResourceHolderClass() != nullptr
                               ? new BaseResourceObjectHolder(resource)
                               : nullptr);
}

namespace ResourceHolderMethods {

void GetResource(ScriptArgs* args, Funct* funct) {
  BaseResourceObjectHolder* holder = HolderArg(args, 0);
  // The handle is returned uncounted, so it stays usable only while this holder or another owner
  // keeps the resource.
  SetNativeHandleResult(funct->result, holder != nullptr ? holder->resource : nullptr);
}

void IsValid(ScriptArgs* args, Funct* funct) {
  BaseResourceObjectHolder* holder = HolderArg(args, 0);
  // False for a holder that holds nothing, such as one created by a script `new` or returned by a
  // Load that found no resource.
  SetBoolResult(funct->result, holder != nullptr && holder->resource != nullptr);
}

void Load(ScriptArgs* args, Funct* funct) {
  ResourceName name;
  ResolveResourceNameArg(name, args->values[0], args->GetParam(0), false);
  // The loader's reference is dropped once the holder has taken its own.
  RefPtr<BaseResourceObject> loaded = LoadBaseResourceObjectResource(GetResourceManager(), name, 0);
  // A failed load still hands out a holder, with a null resource, so scripts tell success by
  // IsValid and not by the returned object alone.
  SetResourceHolderResult(funct, loaded.Get());
}

}  // namespace ResourceHolderMethods

namespace {

const ClassNative kResourceHolderNatives[] = {
    StaticNative("GetResource", ResourceHolderMethods::GetResource),
    StaticNative("IsValid", ResourceHolderMethods::IsValid),
    StaticNative("Load", ResourceHolderMethods::Load),
};

}  // namespace

BaseResourceObjectHolderClassRegistratorType BaseResourceObjectHolderClassRegistrator(
    "Resource", kResourceHolderNatives);

Class* LinkedResourceHolderClass() {
  // Read on each call and not cached, so new holders follow the most recent link.
  return BaseResourceObjectHolderClassRegistrator.linked_class();
}

}  // namespace tsr::API
