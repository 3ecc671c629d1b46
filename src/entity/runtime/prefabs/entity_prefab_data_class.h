#pragma once
// The script class "EntityPrefabData": its native part is an EntityPrefabData, so scripts see
// the data an entity shares with the other entities of its prefab. A script `new` makes an empty
// one; native code passes the prefab's entity source as the construction argument, whose values
// then fill the script members of the same names.
//
//   Instance* made = GetLinkedEntityPrefabDataClass()->AllocateInstance(source, 0);

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/class_registrator.h"
#include "script/types/script_class.h"

namespace tsr {

class EntityPrefabDataClass : public ManagedClass {
 public:
  EntityPrefabDataClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                        Class* base);
  ~EntityPrefabDataClass() override;

  // `record.native_arg`: the EntitySource the data is made for, or null.
  Instance* ConstructNative(const NativeConstruct& record) override;
  const char* GetInstanceTypeName() const override { return "EntityPrefabData"; }
  uint32_t GetNativeTypeKeys(uint32_t* keys) const override;
  // Classes derived in script keep the native part.
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

// The natives, argument 0 being the prefab data; a null or foreign object answers the empty name
// and a null source.
namespace EntityPrefabDataMethods {
void GetPrefabName(ScriptArgs* args, Funct* funct);
void GetPrefab(ScriptArgs* args, Funct* funct);
}  // namespace EntityPrefabDataMethods

class EntityPrefabDataClassRegistratorType final : public ClassRegistrator {
 public:
  explicit EntityPrefabDataClassRegistratorType(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
  void BindNatives(ScriptContext* context, Class* type) override;
};

// The class the last link pass took; null before one, or once that class is gone.
Class* GetLinkedEntityPrefabDataClass();

// Defined with the other entity registrators, in the start-up sequence.
extern EntityPrefabDataClassRegistratorType EntityPrefabDataClassRegistrator;

}  // namespace tsr
