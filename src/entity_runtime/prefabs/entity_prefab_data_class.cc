/*
 * Lets scripts read a prefab's name and entity source, and lets native code find the linked script
 * class. Both natives take argument 0 through PrefabDataArg, which yields the native object or
 * null, and then write to the call's result variable. The linked class is held by the registrator,
 * which the class's destructor tells to forget it.
 */
#include "entity_runtime/prefabs/entity_prefab_data_class.h"

#include <cstring>

#include "entity/sources/entity_source.h"
#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "system/resources/resource_name.h"

namespace tsr {
namespace {

EntityPrefabData* PrefabDataArg(const ScriptArgs* args, uint32_t index) {
  Instance* instance = GetInstanceArg(args, index);
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  // Derived script classes keep the type name; anything else is not a prefab data.
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "EntityPrefabData") != 0) {
    return nullptr;
  }
  // The downcast is unchecked and relies on the type name comparison above.
  return static_cast<EntityPrefabData*>(instance);
}

}  // namespace

EntityPrefabDataClass::~EntityPrefabDataClass() {
  EntityPrefabDataClassRegistrator.ForgetClass(this);
}

namespace EntityPrefabDataMethods {

void GetPrefabName(ScriptArgs* args, Funct* funct) {
  Variable* result = funct->result;
  // Without a result that can take the name, nothing is written and the argument is not even
  // looked at.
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

std::span<const ClassNative> EntityPrefabDataNatives() {
  // Static storage keeps the returned span valid after the function ends.
  static const ClassNative kNatives[] = {
      StaticNative("GetPrefabName", &EntityPrefabDataMethods::GetPrefabName),
      StaticNative("GetPrefab", &EntityPrefabDataMethods::GetPrefab),
  };
  return kNatives;
}

Class* GetLinkedEntityPrefabDataClass() {
  return EntityPrefabDataClassRegistrator.linked_class();
}

}  // namespace tsr
