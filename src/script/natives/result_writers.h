#pragma once
// How natives write results and out parameters. Every writer leaves alone what it must not touch:
// a missing variable or cell, one of another kind, and the root's null markers (shared by every
// call, so writing into them would hand the value to unrelated natives).
//
//   void GetName(ScriptArgs* args, Funct* funct) {
//     Variable* result = funct->result;
//     if (Variable::IsString(result)) SetStringValue(name, result, result, false);
//   }

#include <cstdint>
#include <cstring>

#include "script/natives/script_args.h"
#include "script/types/script_types.h"
#include "script/types/variable.h"
#include "system/resources/resource_name.h"

namespace tsr {

class ManagedInstance;

// Assigns a text (null is the empty text) to a text cell with the rules of
// ScriptContext::AssignString on CurrentScriptVM.
void SetStringValue(const char* text, const Variable* variable, void* cell, bool force_copy);

// Whether a result or out variable may receive one value of the kind: it is of that kind, no
// static array and no null marker.
// Inline like the argument readers: most natives end in one of these.
inline bool CanReceiveScalar(const Variable* variable, uint32_t kind) {
  return variable != nullptr && TypeWordKind(variable->typeWord) == kind &&
         !variable->IsStaticArray() && !IsNullArg(variable);
}
inline void SetIntResult(Variable* result, int32_t value) {
  if (CanReceiveScalar(result, KIND_INT)) result->value.i = value;
}
inline void SetFloatResult(Variable* result, float value) {
  if (CanReceiveScalar(result, KIND_FLOAT)) result->value.f = value;
}
// Only into the built-in bool type.
void SetBoolResult(Variable* result, bool value);
// A float out (or in-out) argument: its parameter must take a single float and its cell be no
// null marker.
void SetFloatOutArg(const ScriptArgs* args, uint32_t index, float value);
// An int out (or in-out) argument, by the same rule.
void SetIntOutArg(const ScriptArgs* args, uint32_t index, int32_t value);
// A text result: only into a string variable that is no static array and no null marker; a null
// text writes the empty text.
void SetStringResult(Variable* result, const char* text);

// Copies three floats into the storage a vector result points to.
inline void SetVectorResult(Variable* result, const float* components) {
  if (result == nullptr || components == nullptr || IsNullArg(result)) return;
  const uint32_t kind = TypeWordKind(result->typeWord);
  if (kind != KIND_VECTOR && kind != KIND_FLOAT) return;
  if (!result->IsStaticArray() || result->GetElementCount() < 3) return;
  if (result->value.pointer == nullptr) return;
  std::memcpy(result->value.pointer, components, 3 * sizeof(float));
}

// Stores an instance the way the variable holds objects: by the strong or weak rule for a tracked
// reference, as a plain pointer otherwise.
void AssignObjectValue(void* cell, const Variable* variable, Instance* instance);

// Writes a name as script text: "{" 16 upper-case hex digits "}" and the path, or the path alone
// when the GUID is 0.
void FormatResourceNameValue(void* cell, const Variable* variable, const ResourceName& name);

// The name a text argument stands for: a braced GUID and path, or a path. By id the registered
// name of the GUID is taken; otherwise the reference is checked against the engine's names and a
// mismatch is logged under the variable's name.
ResourceName& ResolveResourceNameArg(ResourceName& out, const void* cell, const Variable* variable,
                                     bool by_id);

// Hands out an opaque engine object (or 64-bit id) through a native-handle result: an int static
// array without elements whose 8-byte value is the raw address, never counted.
void SetNativeHandleResult(Variable* result, uint64_t handle);

// Null into an object result that can take an object.
void SetNullObjectResult(Variable* result);
// Hands a new managed object that nothing counts yet to an object result. When no result counts
// it afterwards (none, another kind, a weak one) it is deleted at once and the result reads null:
// nothing would ever free it. A null object writes null.
void HandOutNewObject(Variable* result, ManagedInstance* object);
inline void SetNativeHandleResult(Variable* result, const void* object) {
  SetNativeHandleResult(result, reinterpret_cast<uintptr_t>(object));
}

}  // namespace tsr
