#include "scriptapi/basic_types/common_types.h"

#include "script/callbacks/script_callback.h"
#include "script/context/script_context.h"
#include "script/natives/direct_native.h"
#include "script/natives/result_writers.h"
#include "script/registration/registration_reports.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_format.h"
#include "script/values/value_rules.h"
#include "scriptapi/basic_types/basic_values.h"

namespace tsr {

namespace CommonTypeNatives {

namespace {

void FormatReceiver(ScriptArgs* args, Funct* funct, char* text, uint32_t capacity) {
  Variable* result = BasicValues::WritableResult(funct, KIND_STRING);
  if (result == nullptr) return;
  text[0] = '\0';
  if (const Variable* param = args->GetParam(0)) {
    // A self-contained copy: the formatter reads the value from the variable it is given.
    Variable copy;
    CopyValueWithType(&copy, param, args->values[0]);
    FormatVariableValue(&copy, text, capacity, false, false, true, -1);
  }
  SetStringValue(text, result, result, false);
}

}  // namespace

void MakeVector(float* result, float x, float y, float z) {
  if (result == nullptr) return;
  result[0] = x;
  result[1] = y;
  result[2] = z;
}

void ClassToString(ScriptArgs* args, Funct* funct) {
  char text[kClassToStringBlock];
  FormatReceiver(args, funct, text, sizeof(text));
}

void PointerToString(ScriptArgs* args, Funct* funct) {
  char text[kPointerToStringBlock];
  FormatReceiver(args, funct, text, sizeof(text));
}

void SetInstance(ScriptArgs* args, Funct* /*funct*/) {
  const void* cell = args->values[0];
  auto* function = IsNullArg(cell) ? nullptr : *static_cast<FunctionRef* const*>(cell);
  if (function == nullptr) return;
  AssignWeakRef(&function->boundObject, GetInstanceArg(args, 1));
}

}  // namespace CommonTypeNatives

namespace API {

namespace {

// Binds ToString to the class and lets its receiver be null: printing a null value is allowed.
void LinkToString(ScriptContext* context, const char* class_name, ScriptNative entry,
                  uint32_t block_size) {
  Class* type = context->FindClass(class_name);
  if (type == nullptr) {
    ReportMissingScriptDeclaration(class_name);
    return;
  }
  // A ToString the scripts did not declare is created for the class: its own context must own
  // the record, or a module linked against a class of the root would free the record while
  // the root's class still lists it.
  ScriptContext* owner = type->context != nullptr ? type->context : context;
  owner->RegisterNativeMethod(type, "ToString", reinterpret_cast<void*>(entry), block_size, true);
  const int32_t index = type->FindFunctionIndex("ToString");
  if (index < 0) return;
  Funct* funct = type->functions[static_cast<uint32_t>(index)];
  if (funct != nullptr && funct->paramCount > 0 && funct->variables.Count() > 0) {
    funct->variables[0]->flags &= ~VAR_NOT_NULL;
  }
}

}  // namespace

CommonTypes::CommonTypes() : ScriptRegistrator(0) {}

void CommonTypes::Declare(ScriptRegistratorArgs& args) {
  args.context->RegisterGlobalFunction("Vector", DirectNative<&CommonTypeNatives::MakeVector>(), 0);
}

bool CommonTypes::Link(ScriptRegistratorArgs& args) {
  if ((args.flags & kScriptRegistratorBind) == 0) return true;
  ScriptContext* context = args.context;
  LinkToString(context, "Class", CommonTypeNatives::ClassToString,
               CommonTypeNatives::kClassToStringBlock);
  LinkToString(context, "pointer", CommonTypeNatives::PointerToString,
               CommonTypeNatives::kPointerToStringBlock);
  if (Class* type = context->FindClass("func")) {
    context->RegisterNativeMethod(
        type, "SetInstance", reinterpret_cast<void*>(&CommonTypeNatives::SetInstance), 0, true);
  } else {
    ReportMissingScriptDeclaration("func");
  }
  return true;
}

CommonTypes CommonTypesRegistrator;

}  // namespace API

}  // namespace tsr
