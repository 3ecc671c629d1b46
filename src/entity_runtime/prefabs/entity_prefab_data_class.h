#pragma once
// The script class "EntityPrefabData": its native part is an EntityPrefabData, so scripts see
// the data an entity shares with the other entities of its prefab. A script `new` makes an empty
// one; native code passes the prefab's entity source as the construction argument, whose values
// then fill the script members of the same names.
//
//   Instance* made = GetLinkedEntityPrefabDataClass()->AllocateInstance(source, 0);

#include <span>

#include "entity_runtime/prefabs/entity_prefab_data.h"
#include "script/natives/script_args.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr {

// Classes derived in script keep the native part and the flags they are made with.
class EntityPrefabDataClass final
    : public NativeScriptClass<EntityPrefabData, "EntityPrefabData", EntityPrefabDataClass,
                               DerivedFlags::kKept> {
 public:
  using NativeScriptClass::NativeScriptClass;
  // Prefab data made natively afterwards must not be attached to a freed class.
  ~EntityPrefabDataClass() override;
};

// The natives, argument 0 being the prefab data; a null or foreign object answers the empty name
// and a null source.
namespace EntityPrefabDataMethods {
void GetPrefabName(ScriptArgs* args, Funct* funct);
void GetPrefab(ScriptArgs* args, Funct* funct);
}  // namespace EntityPrefabDataMethods

using EntityPrefabDataClassRegistratorType = NativeClassRegistrator<EntityPrefabDataClass>;
// Its natives in binding order, for the registrator of the start-up sequence.
std::span<const ClassNative> EntityPrefabDataNatives();

// The class the last link pass took; null before one, or once that class is gone.
Class* GetLinkedEntityPrefabDataClass();

// Defined with the other entity registrators, in the start-up sequence.
extern EntityPrefabDataClassRegistratorType EntityPrefabDataClassRegistrator;

}  // namespace tsr
