#pragma once
// How a native of the ScriptArgs form sees its arguments: parallel arrays of value cells and
// parameter declarations, indexed by argument number. A cell equal to one of the root's null
// markers (nullArg, absentArg) stands for a null or omitted argument.
//
//   void Scale(ScriptArgs* args, Funct* funct) {
//     const Vector3* v = GetVectorArg(args->values[0]);  // never null
//     SetVectorResult(funct->result, &v->x);
//   }
//
// The vector, matrix and quadruple accessors never hand a native a null pointer: a null argument
// gets a process-wide block that is zeroed again on every such call, so a native that wrote into
// it last time cannot leak values into the next one.

#include <cstdint>
#include <cstring>

#include "script/context/script_context.h"
#include "script/natives/finite_float.h"
#include "script/types/script_types.h"
#include "script/types/variable.h"
#include "system/math/math_types.h"

namespace tsr {

struct ScriptArgs {
  void** values;
  Variable** params;

  Variable* GetParam(uint32_t index) const { return params[index]; }
  // Writes into a string out parameter; nothing when the parameter is missing, is no single
  // text or was passed as null.
  void SetString(uint32_t index, const char* text, bool force_copy) const;
};

// The entries of the ScriptArgs form: static natives, and methods with their instance first.
using ScriptNative = void (*)(ScriptArgs* args, Funct* funct);
using ScriptMethodNative = void (*)(Instance* instance, ScriptArgs* args, Funct* funct);

// The cell is a null marker of CurrentScriptVM (or no cell at all). Inline: every argument
// accessor of every native asks it.
inline bool IsNullArg(const void* cell) {
  if (cell == nullptr) return true;
  const ScriptContext* vm = CurrentScriptVM;
  return vm != nullptr && (cell == vm->nullArg || cell == vm->absentArg);
}

// The instance an object argument refers to: a weak reference is followed to its object (null
// once that is gone); any other cell holds the instance itself.
Instance* GetObjectArg(const void* cell, const Variable* param);
Instance* GetObjectArgRef(const void* value, const Variable* variable);

// The element storage a vector, matrix or quadruple argument points to, or the zeroed block for a
// null argument.
namespace script_args_internal {

// Zeroed afresh for every null argument: a native may write into what it was given.
Vector3* ZeroedVector();
Matrix33* ZeroedMatrix33();
Matrix34* ZeroedMatrix34();
Quaternion* ZeroedQuat();
float* ZeroedFloat4();

template <class T>
T* ElementsOr(const void* cell, T* (*zeroed)()) {
  // A static array whose storage is missing is as null as a null marker.
  if (!IsNullArg(cell)) {
    if (void* elements = *static_cast<void* const*>(cell)) return static_cast<T*>(elements);
  }
  return zeroed();
}

template <typename T>
T ReadScalarArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  T value{};
  if (!IsNullArg(cell)) std::memcpy(&value, cell, sizeof(T));
  return value;
}

}  // namespace script_args_internal

inline Vector3* GetVectorArg(const void* cell) {
  return script_args_internal::ElementsOr(cell, script_args_internal::ZeroedVector);
}
inline Matrix33* GetMatrix33Arg(const void* cell) {
  return script_args_internal::ElementsOr(cell, script_args_internal::ZeroedMatrix33);
}
inline Matrix34* GetMatrix34Arg(const void* cell) {
  return script_args_internal::ElementsOr(cell, script_args_internal::ZeroedMatrix34);
}
inline Quaternion* GetQuatArg(const void* cell) {
  return script_args_internal::ElementsOr(cell, script_args_internal::ZeroedQuat);
}
inline float* GetFloat4Arg(const void* cell) {
  return script_args_internal::ElementsOr(cell, script_args_internal::ZeroedFloat4);
}

// Scalar arguments of the ScriptArgs form; a missing cell or a null marker reads as 0. A script
// bool is one byte wide: the bytes above it say nothing.
// The text of a string argument; null for a null marker.
inline const char* GetTextArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  return IsNullArg(cell) ? nullptr : *static_cast<const char* const*>(cell);
}
// The same with the empty text for a null marker.
inline const char* GetTextArgOrEmpty(const ScriptArgs* args, uint32_t index) {
  const char* text = GetTextArg(args, index);
  return text != nullptr ? text : "";
}
// The instance an object argument refers to (see GetObjectArg); null for a null marker.
inline Instance* GetInstanceArg(const ScriptArgs* args, uint32_t index) {
  return GetObjectArg(args->values[index], args->params[index]);
}
inline int32_t GetIntArg(const ScriptArgs* args, uint32_t index) {
  return script_args_internal::ReadScalarArg<int32_t>(args, index);
}
inline float GetFloatArg(const ScriptArgs* args, uint32_t index) {
  return script_args_internal::ReadScalarArg<float>(args, index);
}
// A float argument that must be a number: NaN and the infinities raise the script error
// "<native>: argument <index> is not a finite number" and give false, and the native returns.
bool GetFiniteFloatArg(const ScriptArgs* args, uint32_t index, const char* native, float* out);
inline bool GetBoolArg(const ScriptArgs* args, uint32_t index) {
  return script_args_internal::ReadScalarArg<uint8_t>(args, index) != 0;
}

}  // namespace tsr
