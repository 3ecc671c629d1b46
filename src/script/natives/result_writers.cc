/*
 * Writes native results and out arguments into script variables, and turns text arguments into
 * resource names. The writers first test the target's kind and shape and compare its address with
 * the null markers, then store the value; a target that fails is skipped without an error. Text
 * goes through SetStringValue, which needs a current VM, and objects through AssignObjectValue, so
 * the ownership rules for each sit in one place.
 */
#include "script/natives/result_writers.h"

#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/script_location.h"
#include "script/natives/script_args.h"
#include "script/values/value_rules.h"
#include "system/log/log.h"
#include "system/log/log_scope.h"

namespace tsr {

void SetStringValue(const char* text, const Variable* variable, void* cell, bool force_copy) {
  ScriptContext* vm = CurrentScriptVM;
  if (vm == nullptr || IsNullArg(cell)) return;
  // The root's empty text is pooled in the root, so it is shared rather than copied.
  if (text == nullptr) text = vm->emptyString;
  // A cell that still holds null gets the shared empty text first, so the assignment below finds a
  // text as the old value.
  if (CellText(cell) == nullptr) CellText(cell) = vm->emptyString;
  if (variable != nullptr) {
    vm->AssignString(text, variable, cell, force_copy);
  } else {
    vm->AssignStringValue(text, cell, force_copy);
  }
}

void SetBoolResult(Variable* result, bool value) {
  if (Variable::IsBool(result) && !result->IsStaticArray() && !IsNullArg(result)) {
    // Writes the full 32 bits, so the bytes above the bool's own byte are cleared too.
    result->value.i = value ? 1 : 0;
  }
}

void SetFloatOutArg(const ScriptArgs* args, uint32_t index, float value) {
  void* cell = args->values[index];
  if (CanReceiveScalar(args->GetParam(index), KIND_FLOAT) && !IsNullArg(cell)) {
    std::memcpy(cell, &value, sizeof(value));
  }
}

void SetIntOutArg(const ScriptArgs* args, uint32_t index, int32_t value) {
  void* cell = args->values[index];
  if (CanReceiveScalar(args->GetParam(index), KIND_INT) && !IsNullArg(cell)) {
    std::memcpy(cell, &value, sizeof(value));
  }
}

void SetStringResult(Variable* result, const char* text) {
  if (Variable::IsString(result) && !result->IsStaticArray() && !IsNullArg(result)) {
    // The variable doubles as its own cell: its value is accessed at the variable's own address.
    SetStringValue(text, result, result, true);
  }
}

void AssignObjectValue(void* cell, const Variable* variable, Instance* instance) {
  if (IsNullArg(cell)) return;
  if (variable != nullptr) {
    StoreInstance(cell, *variable, instance);
  } else {
    CellPointer(cell) = instance;
  }
}

void FormatResourceNameValue(void* cell, const Variable* variable, const ResourceName& name) {
  if (IsNullArg(cell)) return;
  DynStringBase text;
  AppendResourceNameText(text, name);
  SetStringValue(text.data(), variable, cell, false);
}

ResourceName& ResolveResourceNameArg(ResourceName& out, const void* cell, const Variable* variable,
                                     bool by_id) {
  const char* text = IsNullArg(cell) ? nullptr : *static_cast<const char* const*>(cell);
  // Null and empty text give a default name at once, with no lookup and no log scope.
  if (text == nullptr || text[0] == '\0') {
    out = ResourceName();
    return out;
  }
  uint64_t guid = 0;
  const char* path = ParseResourceGuid(&guid, text);
  // Without a path from the GUID parser the whole text is taken as the path.
  if (path == nullptr) path = text;
  const DynStringBase path_text(path);

  // Messages of the lookup name the script position that asked for the resource.
  DynStringBase location;
  GetScriptLocationText(location);
  LogScope* scope = LogScope::PushText(SCRIPT, "GetResourceName",
                                       location.data() != nullptr ? location.data() : "", 0);
  if (by_id) {
    ResourceNameFromId(out, guid, path_text);
  } else {
    const char* property =
        variable != nullptr && variable->name != nullptr ? variable->name : "<missing-def>";
    ResolveResourceNameForProperty(out, guid, path_text, property);
  }
  // Popped only if the push returned a scope, otherwise the pop would not match a push made here.
  if (scope != nullptr) LogScope::Pop();
  return out;
}

void SetNativeHandleResult(Variable* result, uint64_t handle) {
  if (result == nullptr || IsNullArg(result)) return;
  if (TypeWordKind(result->typeWord) != KIND_INT || !result->IsStaticArray()) return;
  // An array with elements keeps its storage address in this same value, and a handle written over
  // it would lose that address.
  if (result->GetElementCount() != 0) return;
  result->value.bits = handle;
}

void SetNullObjectResult(Variable* result) {
  if (CanReceiveScalar(result, KIND_CLASS)) AssignObjectValue(result, result, nullptr);
}

// Storing comes first and the count decides afterwards. A strong result raises the count from 0 to
// 1 and the object lives on; a weak or unsuitable result leaves it at 0 and the object is deleted.
void HandOutNewObject(Variable* result, ManagedInstance* object) {
  const bool receives = CanReceiveScalar(result, KIND_CLASS);
  if (receives) AssignObjectValue(result, result, object);
  if (object != nullptr && object->RefCount() == 0) {
    // Cleared before the delete, so the result does not go on referring to an object that is gone.
    if (receives) AssignObjectValue(result, result, nullptr);
    object->Delete();
  }
}

}  // namespace tsr
