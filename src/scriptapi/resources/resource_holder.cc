#include "scriptapi/resources/resource_holder.h"

#include <cstring>
#include <new>

#include "reflection/base_container.h"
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

Class* g_declared_holder = nullptr;
Class* g_linked_holder = nullptr;

bool IsHolder(const Instance* instance) {
  return instance != nullptr && instance->GetClass() != nullptr &&
         std::strcmp(instance->GetClass()->GetInstanceTypeName(), "BaseResourceObjectHolder") == 0;
}

}  // namespace

BaseResourceObjectHolder::BaseResourceObjectHolder(BaseResourceObject* held) {
  AddReference(held);
  resource = held;
  if (Class* type = g_linked_holder) type->AttachInstance(this);
}

BaseResourceObjectHolder::BaseResourceObjectHolder(Class* type)
    : ManagedNativeInstance(type), in_vm_memory_(true) {}

BaseResourceObjectHolder::~BaseResourceObjectHolder() {
  if (!in_vm_memory_) {
    if (Class* type = GetClass()) type->DetachInstance(this);
  }
  ReleaseReference(resource);
  resource = nullptr;
}

void BaseResourceObjectHolder::Delete() {
  if (in_vm_memory_) {
    if (Class* type = GetClass()) type->DeleteInstance(this);
    return;
  }
  delete this;
}

void BaseResourceObjectHolder::DeleteObject() {
  // A heap holder goes with its references; only VM memory is the class's to free.
  if (in_vm_memory_) ManagedNativeInstance::DeleteObject();
}

BaseResourceObjectHolderClass::BaseResourceObjectHolderClass(ScriptContext* context,
                                                             const char* class_name,
                                                             uint32_t native_size, Class* base)
    : ManagedClass(context, class_name, native_size, base) {}

Instance* BaseResourceObjectHolderClass::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) BaseResourceObjectHolder(record.type);
}

Class* BaseResourceObjectHolderClass::CreateTemplatedClass(ScriptContext* owner,
                                                           const char* class_name,
                                                           uint32_t /*flags*/) {
  return new BaseResourceObjectHolderClass(owner, class_name, nativeSize, this);
}

BaseResourceObjectHolder* HolderArg(const ScriptArgs* args, uint32_t index) {
  Instance* instance = GetInstanceArg(args, index);
  return IsHolder(instance) ? static_cast<BaseResourceObjectHolder*>(instance) : nullptr;
}

void SetResourceHolderResult(Funct* funct, BaseResourceObject* resource) {
  Variable* result = funct != nullptr ? funct->result : nullptr;
  if (!CanReceiveScalar(result, KIND_CLASS)) return;
  HandOutNewObject(result,
                   g_linked_holder != nullptr ? new BaseResourceObjectHolder(resource) : nullptr);
}

namespace ResourceHolderMethods {

void GetResource(ScriptArgs* args, Funct* funct) {
  BaseResourceObjectHolder* holder = HolderArg(args, 0);
  SetNativeHandleResult(funct->result, holder != nullptr ? holder->resource : nullptr);
}

void IsValid(ScriptArgs* args, Funct* funct) {
  BaseResourceObjectHolder* holder = HolderArg(args, 0);
  SetBoolResult(funct->result, holder != nullptr && holder->resource != nullptr);
}

void Load(ScriptArgs* args, Funct* funct) {
  ResourceName name;
  ResolveResourceNameArg(name, args->values[0], args->GetParam(0), false);
  // The loader's reference is dropped once the holder has taken its own.
  RefPtr<BaseResourceObject> loaded = LoadBaseResourceObjectResource(g_resource_manager, name, 0);
  SetResourceHolderResult(funct, loaded.Get());
}

}  // namespace ResourceHolderMethods

BaseResourceObjectHolderClassRegistratorType::BaseResourceObjectHolderClassRegistratorType(
    ScriptRegistrator** list)
    : ClassRegistrator("Resource", &g_declared_holder, &g_linked_holder, ClassLinkForm::kVerify, 1,
                       list) {}

Class* BaseResourceObjectHolderClassRegistratorType::CreateClass(ScriptContext* context) {
  Class* base = context->root->managedRootClass;
  return new BaseResourceObjectHolderClass(context, class_name(), sizeof(BaseResourceObjectHolder),
                                           base != nullptr ? base : GetManagedRootClass());
}

void BaseResourceObjectHolderClassRegistratorType::BindNatives(ScriptContext* context,
                                                               Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"GetResource", ResourceHolderMethods::GetResource},
      {"IsValid", ResourceHolderMethods::IsValid},
      {"Load", ResourceHolderMethods::Load},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

Class* LinkedResourceHolderClass() {
  return g_linked_holder;
}

BaseResourceObjectHolderClassRegistratorType BaseResourceObjectHolderClassRegistrator;

}  // namespace tsr::API
