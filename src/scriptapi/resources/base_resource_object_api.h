#pragma once
// The script class "BaseResourceObject": natives over an engine resource that script code holds
// as a native handle (the raw address, never counted): casts to its kinds, an explicit Release
// and its resource name.

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

class BaseResourceObject;

namespace API {
namespace ResourcesAPI {

// The natives, in binding order; argument 0 is the object.
void ToBaseContainer(ScriptArgs* args, Funct* funct);
void ToEntitySource(ScriptArgs* args, Funct* funct);
void ToMeshObject(ScriptArgs* args, Funct* funct);
void ToAnimation(ScriptArgs* args, Funct* funct);
void ToVObject(ScriptArgs* args, Funct* funct);
// Drops one reference on the object, storing the flag as a resource object's release tag, and
// nulls the caller's handle; a null or released object raises "Object is already released".
void Release(ScriptArgs* args, Funct* funct);
void GetResourceName(ScriptArgs* args, Funct* funct);

class BaseResourceObjectAPI final : public APIRegistrator {
 public:
  BaseResourceObjectAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern BaseResourceObjectAPI BaseResourceObjectAPIRegistrator;

}  // namespace ResourcesAPI
}  // namespace API
}  // namespace tsr
