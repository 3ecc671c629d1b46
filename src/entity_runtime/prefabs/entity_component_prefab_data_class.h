#pragma once
// The script class "EntityComponentPrefabData": its native part is an EntityComponentPrefabData.
// Component classes make their prefab data through it (or a script class derived from it),
// passing the component source whose values fill the script members of the same names; a script
// `new` makes an empty one.
//
//   Instance* made = GetLinkedEntityComponentPrefabDataClass()->AllocateInstance(source, 0);

#include "entity_runtime/prefabs/entity_component_prefab_data.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr {

// Classes derived in script keep the native part and the flags they are made with.
class EntityComponentPrefabDataClass final
    : public NativeScriptClass<EntityComponentPrefabData, "EntityComponentPrefabData",
                               EntityComponentPrefabDataClass, DerivedFlags::kKept> {
 public:
  using NativeScriptClass::NativeScriptClass;
  // Native code makes prefab data in the linked class: it must not outlive the class object.
  ~EntityComponentPrefabDataClass() override;
};

using EntityComponentPrefabDataClassRegistratorType =
    NativeClassRegistrator<EntityComponentPrefabDataClass>;

// The class the last link pass took; null before one, or once that class is gone.
Class* GetLinkedEntityComponentPrefabDataClass();

// Defined with the other entity registrators, in the start-up sequence.
extern EntityComponentPrefabDataClassRegistratorType EntityComponentPrefabDataClassRegistrator;

}  // namespace tsr
