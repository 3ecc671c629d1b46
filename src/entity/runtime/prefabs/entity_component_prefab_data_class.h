#pragma once
// The script class "EntityComponentPrefabData": its native part is an EntityComponentPrefabData.
// Component classes make their prefab data through it (or a script class derived from it),
// passing the component source whose values fill the script members of the same names; a script
// `new` makes an empty one.
//
//   Instance* made = GetLinkedEntityComponentPrefabDataClass()->AllocateInstance(source, 0);

#include <cstdint>

#include "script/registration/class_registrator.h"
#include "script/types/script_class.h"

namespace tsr {

class EntityComponentPrefabDataClass : public ManagedClass {
 public:
  EntityComponentPrefabDataClass(ScriptContext* context, const char* class_name,
                                 uint32_t native_size, Class* base);
  ~EntityComponentPrefabDataClass() override;

  // `record.native_arg`: the property source (a BaseContainer) to copy values from, or null.
  Instance* ConstructNative(const NativeConstruct& record) override;
  const char* GetInstanceTypeName() const override { return "EntityComponentPrefabData"; }
  uint32_t GetNativeTypeKeys(uint32_t* keys) const override;
  // Classes derived in script keep the native part.
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

class EntityComponentPrefabDataClassRegistratorType final : public ClassRegistrator {
 public:
  explicit EntityComponentPrefabDataClassRegistratorType(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
};

// The class the last link pass took; null before one, or once that class is gone.
Class* GetLinkedEntityComponentPrefabDataClass();

// Defined with the other entity registrators, in the start-up sequence.
extern EntityComponentPrefabDataClassRegistratorType EntityComponentPrefabDataClassRegistrator;

}  // namespace tsr
