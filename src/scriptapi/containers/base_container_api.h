#pragma once
// The script class "BaseContainer": natives over a reflected configuration container that script
// code holds as a native handle (the raw address, never counted). A null, released or foreign
// object is treated as null and yields the neutral result (false, 0, -1, "", null).

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

class BaseContainer;

namespace API {
namespace ContainersAPI {

// The container a handle argument stands for after the liveness check; null when the check fails.
BaseContainer* GetContainerArg(const ScriptArgs* args, uint32_t index);

// The natives, in binding order; argument 0 is the container except for SafeCastType.
void SafeCastType(ScriptArgs* args, Funct* funct);
void GetClassName(ScriptArgs* args, Funct* funct);
void GetName(ScriptArgs* args, Funct* funct);
void SetName(ScriptArgs* args, Funct* funct);
void GetAncestor(ScriptArgs* args, Funct* funct);
void SetAncestor(ScriptArgs* args, Funct* funct);
void ClearVariable(ScriptArgs* args, Funct* funct);
void ClearVariables(ScriptArgs* args, Funct* funct);
void IsVariableSet(ScriptArgs* args, Funct* funct);
void IsVariableSetDirectly(ScriptArgs* args, Funct* funct);
void IsType(ScriptArgs* args, Funct* funct);
void GetVarIndex(ScriptArgs* args, Funct* funct);
void GetVarName(ScriptArgs* args, Funct* funct);
void GetNumVars(ScriptArgs* args, Funct* funct);
void GetDataVarType(ScriptArgs* args, Funct* funct);
void GetUIWidget(ScriptArgs* args, Funct* funct);
void GetLimits(ScriptArgs* args, Funct* funct);
void GetEnumValues(ScriptArgs* args, Funct* funct);
void Get(ScriptArgs* args, Funct* funct);
void GetDefaultAsString(ScriptArgs* args, Funct* funct);
void GetObject(ScriptArgs* args, Funct* funct);
void SetObject(ScriptArgs* args, Funct* funct);
void GetObjectArray(ScriptArgs* args, Funct* funct);
void SetObjectArray(ScriptArgs* args, Funct* funct);
void Set(ScriptArgs* args, Funct* funct);
void GetSourceAddons(ScriptArgs* args, Funct* funct);
void GetChild(ScriptArgs* args, Funct* funct);
void GetNumChildren(ScriptArgs* args, Funct* funct);
void GetParent(ScriptArgs* args, Funct* funct);

class BaseContainerAPI final : public APIRegistrator {
 public:
  BaseContainerAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Binds the natives above to the script class, in their order.
void LinkBaseContainerMethods(ScriptContext* context, Class* type);

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern BaseContainerAPI BaseContainerAPIRegistrator;

}  // namespace ContainersAPI
}  // namespace API

}  // namespace tsr
