/*
 * Gives scripts a class whose instances carry an EntityPrefabData, and two natives that read it.
 * The registrator creates the class and binds the natives to it, while its base receives the
 * addresses of the two file-level class pointers. Construction ties an instance to an entity
 * source and copies the source's values into it. The natives go the other way: they check their
 * argument, then answer from the native part.
 */
#include "entity/runtime/prefabs/entity_prefab_data_class.h"

#include <cstring>
#include <new>

#include "entity/runtime/prefabs/entity_prefab_data.h"
#include "entity/sources/entity_source.h"
#include "script/binder/base_source_script_binder.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

Class* g_declared_prefab_data = nullptr;
Class* g_linked_prefab_data = nullptr;

// Turns a script argument into its native part, or null. The type name is compared instead of the
// class pointer because a class made by CreateTemplatedClass is a different object that answers
// the same name.
EntityPrefabData* PrefabDataArg(const ScriptArgs* args, uint32_t index) {
  Instance* instance = GetInstanceArg(args, index);
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  // Derived script classes keep the type name; anything else is not a prefab data.
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "EntityPrefabData") != 0) {
    return nullptr;
  }
  // The downcast is unchecked and relies on the name test above, so no class with another native
  // part may answer this name.
  return static_cast<EntityPrefabData*>(instance);
}

}  // namespace

EntityPrefabDataClass::EntityPrefabDataClass(ScriptContext* context, const char* class_name,
                                             uint32_t native_size, Class* base)
    : ManagedClass(context, class_name, native_size, base) {}

EntityPrefabDataClass::~EntityPrefabDataClass() {
  // Prefab data made natively afterwards must not be attached to a freed class.
  if (g_linked_prefab_data == this) g_linked_prefab_data = nullptr;
  if (g_declared_prefab_data == this) g_declared_prefab_data = nullptr;
}

Instance* EntityPrefabDataClass::ConstructNative(const NativeConstruct& record) {
  auto* source = static_cast<EntitySource*>(record.native_arg);
  // The RefPtr gives the data its own hold on the source, which therefore outlives the caller's
  // reference. A null source is valid and gives data without one.
  auto* data = ::new (record.memory) EntityPrefabData(record.type, RefPtr<EntitySource>(source));
  if (source != nullptr) BaseSourceScriptBinder::WriteToInstance(data, record.type, source);
  return data;
}

// Writes the base key first, then the derived one, and returns how many were written; the caller's
// array needs room for two.
uint32_t EntityPrefabDataClass::GetNativeTypeKeys(uint32_t* keys) const {
  keys[0] = BaseItem::kClassHash;
  keys[1] = EntityPrefabData::kClassHash;
  return 2;
}

// This class becomes the base and passes on its own nativeSize, so ConstructNative finds enough
// memory for an EntityPrefabData in derived instances as well.
Class* EntityPrefabDataClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                                   uint32_t flags) {
  auto* created = new (std::nothrow) EntityPrefabDataClass(owner, class_name, nativeSize, this);
  if (created != nullptr) created->typeFlags |= flags;
  return created;
}

namespace EntityPrefabDataMethods {

void GetPrefabName(ScriptArgs* args, Funct* funct) {
  Variable* result = funct->result;
  // Without a usable result variable the call ends before the argument is even looked at.
  if (result == nullptr || result->IsStaticArray() || IsNullArg(result)) return;
  const EntityPrefabData* data = PrefabDataArg(args, 0);
  FormatResourceNameValue(result, result, data != nullptr ? data->GetPrefabName() : ResourceName());
}

void GetPrefab(ScriptArgs* args, Funct* funct) {
  const EntityPrefabData* data = PrefabDataArg(args, 0);
  // Containers reach scripts as native handles, as the container natives take them.
  SetNativeHandleResult(funct->result, data != nullptr ? data->GetSource() : nullptr);
}

}  // namespace EntityPrefabDataMethods

EntityPrefabDataClassRegistratorType::EntityPrefabDataClassRegistratorType(ScriptRegistrator** list)
    : ClassRegistrator("EntityPrefabData", &g_declared_prefab_data, &g_linked_prefab_data,
                       ClassLinkForm::kVerify, 1, list) {}

Class* EntityPrefabDataClassRegistratorType::CreateClass(ScriptContext* context) {
  // The managed root of the context's root is preferred as the base; the global one serves while
  // that is null.
  Class* base = context->root->managedRootClass;
  return new (std::nothrow) EntityPrefabDataClass(context, class_name(), sizeof(EntityPrefabData),
                                                  base != nullptr ? base : GetManagedRootClass());
}

void EntityPrefabDataClassRegistratorType::BindNatives(ScriptContext* context, Class* type) {
  // The cast to void* hides the signature from the compiler, so a native bound here must keep the
  // form (ScriptArgs*, Funct*).
  context->RegisterNativeMethod(type, "GetPrefabName",
                                reinterpret_cast<void*>(&EntityPrefabDataMethods::GetPrefabName), 0,
                                true);
  context->RegisterNativeMethod(
      type, "GetPrefab", reinterpret_cast<void*>(&EntityPrefabDataMethods::GetPrefab), 0, true);
}

Class* GetLinkedEntityPrefabDataClass() {
  return g_linked_prefab_data;
}

}  // namespace tsr
