#pragma once
// The script class "Resource": a managed holder that owns one reference on an engine resource
// for as long as script code keeps the holder. Script code gets holders only from natives
// (Resource.Load, MeshObject.Create, ...); those hand them out with SetResourceHolderResult.

#include <cstdint>

#include "script/instances/instance.h"
#include "script/natives/script_args.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr {
class BaseResourceObject;
}  // namespace tsr

namespace tsr::API {

class BaseResourceObjectHolder final : public ManagedNativeInstance {
 public:
  // A heap holder owning one reference on `resource` (may be null), attached to the linked
  // "Resource" class when there is one.
  explicit BaseResourceObjectHolder(BaseResourceObject* resource);
  // A holder the VM placed in its own instance memory (a script `new`): it holds nothing.
  explicit BaseResourceObjectHolder(Class* type);
  ~BaseResourceObjectHolder() override;

  // The last reference: a heap holder deletes itself, a VM-placed one goes back to its class.
  void Delete() override;
  void DeleteObject() override;

  BaseResourceObject* resource = nullptr;

 private:
  bool in_vm_memory_ = false;
};

using BaseResourceObjectHolderClass =
    NativeScriptClass<BaseResourceObjectHolder, "BaseResourceObjectHolder">;

// The holder an argument refers to; null for a null reference or an object of another class.
BaseResourceObjectHolder* HolderArg(const ScriptArgs* args, uint32_t index);

// Returns `resource` (may be null) to script as a new holder in the function's result, the way
// natives declared "-> Resource" do. The holder takes its own reference: the caller keeps (and
// drops) whatever reference it holds. A result that cannot keep the holder (missing, not an
// object, a null marker, a static array, or one that holds objects without counting them)
// receives nothing or null, and the holder goes at once, so the resource is never leaked.
// Without a linked "Resource" class no holder is made and the result reads null.
void SetResourceHolderResult(Funct* funct, BaseResourceObject* resource);

namespace ResourceHolderMethods {
void GetResource(ScriptArgs* args, Funct* funct);
void IsValid(ScriptArgs* args, Funct* funct);
void Load(ScriptArgs* args, Funct* funct);
}  // namespace ResourceHolderMethods

using BaseResourceObjectHolderClassRegistratorType =
    NativeClassRegistrator<BaseResourceObjectHolderClass>;

// The class new holders are attached to: the one the last Link took (null before).
Class* LinkedResourceHolderClass();

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern BaseResourceObjectHolderClassRegistratorType BaseResourceObjectHolderClassRegistrator;

}  // namespace tsr::API
