#include "scriptapi/basic_types/typename_api.h"

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "scriptapi/basic_types/basic_values.h"

namespace tsr {

namespace TypenameNatives {

namespace {

using BasicValues::TypeArg;

// Base links are kept by every type; only classes have any, so for other types this is
// identity.
bool TypeInheritsFrom(const VarType* type, const VarType* base) {
  if (type == nullptr || base == nullptr) return false;
  if (type->IsClass()) return static_cast<const Class*>(type)->InheritsFrom(base);
  return type == base;
}

// Variable i of the type, the index compared unsigned so that a negative one is past the end.
Variable* VariableAt(const VarType* type, int32_t index) {
  if (type == nullptr) return nullptr;
  const auto i = static_cast<uint32_t>(index);
  return i < type->variables.Count() ? type->variables[i] : nullptr;
}

// An int variable that holds its own value (enumeration constants among them).
bool IsIntValue(const Variable* variable) {
  return TypeWordKind(variable->typeWord) == KIND_INT && !variable->IsStaticArray();
}

}  // namespace

void ToString(ScriptArgs* args, Funct* funct) {
  const VarType* type = TypeArg(args, 0);
  BasicValues::WriteTextResult(funct, type != nullptr ? type->name : "");
}

void IsInherited(ScriptArgs* args, Funct* funct) {
  SetIntResult(funct->result, TypeInheritsFrom(TypeArg(args, 0), TypeArg(args, 1)));
}

void Spawn(ScriptArgs* args, Funct* funct) {
  VarType* type = TypeArg(args, 0);
  Variable* result = BasicValues::WritableResult(funct, KIND_CLASS);
  Instance* instance = nullptr;
  // Held while stored: a weak result leaves the count at zero when the holder goes, and the
  // object is deleted at once, as every last reference does.
  RefPtr<ManagedInstance> hold;
  if (type != nullptr && type->IsClass()) {
    auto* type_class = static_cast<Class*>(type);
    if (type_class->IsManaged() && type_class->CanCreateInstance()) {
      instance = type_class->NewInstance(true);
      hold = MakeInstanceRef(instance);
    }
  }
  if (result != nullptr) AssignObjectValue(result, result, instance);
}

void GetVariableCount(ScriptArgs* args, Funct* funct) {
  const VarType* type = TypeArg(args, 0);
  SetIntResult(funct->result, type != nullptr ? static_cast<int32_t>(type->variables.Count()) : 0);
}

void GetVariableName(ScriptArgs* args, Funct* funct) {
  const Variable* variable = VariableAt(TypeArg(args, 0), GetIntArg(args, 1));
  BasicValues::WriteTextResult(funct, variable != nullptr ? variable->name : "");
}

void GetVariableType(ScriptArgs* args, Funct* funct) {
  const Variable* variable = VariableAt(TypeArg(args, 0), GetIntArg(args, 1));
  BasicValues::WriteTypeResult(funct, variable != nullptr ? variable->GetType() : nullptr);
}

void GetVariableValue(ScriptArgs* args, Funct* funct) {
  SetIntResult(funct->result, false);
  const VarType* type = TypeArg(args, 0);
  Variable* variable = VariableAt(type, GetIntArg(args, 2));
  void* out_cell = args->values[3];
  const Variable* out = args->GetParam(3);
  if (variable == nullptr || out == nullptr || out_cell == nullptr || IsNullArg(out_cell)) return;
  if (!TypeInheritsFrom(variable->GetType(), out->GetType())) return;

  void* source = variable;  // static members and constants are their own storage
  if (variable->HasInstanceStorage()) {
    Instance* instance = GetInstanceArg(args, 1);
    // The member's slot is only valid in an object of the type or a class derived from it;
    // reading it from any other object would reach past that object's storage.
    if (instance == nullptr || instance->GetClass() == nullptr ||
        !instance->GetClass()->InheritsFrom(type)) {
      return;
    }
    source = instance->GetVariablePtr(static_cast<uint32_t>(GetIntArg(args, 2)));
  }
  CurrentScriptVM->AssignVariable(source, variable, out_cell, out);
  SetIntResult(funct->result, true);
}

void EnumToString(ScriptArgs* args, Funct* funct) {
  const VarType* type = TypeArg(args, 0);
  const int32_t value = GetIntArg(args, 1);
  const char* name = "unknown";
  if (type != nullptr) {
    for (const Variable* variable : type->variables) {
      if (IsIntValue(variable) && variable->value.i == value) {
        name = variable->name;
        break;
      }
    }
  }
  BasicValues::WriteTextResult(funct, name);
}

void StringToEnum(ScriptArgs* args, Funct* funct) {
  const VarType* type = TypeArg(args, 0);
  const char* name = BasicValues::TextArg(args, 1);
  int32_t value = -1;
  if (type != nullptr && type->IsClass() && name != nullptr) {
    const Variable* variable = static_cast<const Class*>(type)->FindVariable(name);
    if (variable != nullptr && IsIntValue(variable)) value = variable->value.i;
  }
  SetIntResult(funct->result, value);
}

}  // namespace TypenameNatives

namespace API {

TypenameAPI::TypenameAPI() : APIRegistrator("typename") {}

void TypenameAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"ToString", TypenameNatives::ToString},
      {"IsInherited", TypenameNatives::IsInherited},
      {"Spawn", TypenameNatives::Spawn},
      {"GetVariableCount", TypenameNatives::GetVariableCount},
      {"GetVariableName", TypenameNatives::GetVariableName},
      {"GetVariableType", TypenameNatives::GetVariableType},
      {"GetVariableValue", TypenameNatives::GetVariableValue},
      {"EnumToString", TypenameNatives::EnumToString},
      {"StringToEnum", TypenameNatives::StringToEnum},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

TypenameAPI TypenameAPIRegistrator;

}  // namespace API

}  // namespace tsr
