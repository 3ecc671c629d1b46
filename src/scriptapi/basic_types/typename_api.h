#pragma once
// The script type "typename": static natives whose argument 0 is the type (null for none). They
// describe the type's variables (members, inherited ones first, and constants), turn enumeration
// values into names and back, and spawn managed objects.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace TypenameNatives {

// ToString(t) -> string: the type's name; "" for null.
void ToString(ScriptArgs* args, Funct* funct);
// IsInherited(t, base) -> bool: base is t or one of its bases; false when either is null.
void IsInherited(ScriptArgs* args, Funct* funct);
// Spawn(t) -> instance: a new object of a managed class that may be created, its constructors
// run, stored by the result's reference rule (a weak result alone does not keep it); else null.
void Spawn(ScriptArgs* args, Funct* funct);
// GetVariableCount(t) -> int.
void GetVariableCount(ScriptArgs* args, Funct* funct);
// GetVariableName(t, i) -> string: "" for a null type or an index past the count (unsigned).
void GetVariableName(ScriptArgs* args, Funct* funct);
// GetVariableType(t, i) -> typename: null for a null type or a bad index.
void GetVariableType(ScriptArgs* args, Funct* funct);
// GetVariableValue(t, instance, i, out value) -> bool: copies variable i (from the instance for
// a member with storage there) into the out parameter when its type is the out type or derives
// from it.
void GetVariableValue(ScriptArgs* args, Funct* funct);
// EnumToString(t, value) -> string: the first int variable holding the value; "unknown" else.
void EnumToString(ScriptArgs* args, Funct* funct);
// StringToEnum(t, name) -> int: the value of the int variable of that name; -1 otherwise.
void StringToEnum(ScriptArgs* args, Funct* funct);

}  // namespace TypenameNatives

namespace API {

class TypenameAPI final : public APIRegistrator {
 public:
  TypenameAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

extern TypenameAPI TypenameAPIRegistrator;

}  // namespace API

}  // namespace tsr
