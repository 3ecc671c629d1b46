#pragma once
// Scalar results of the Math3D natives: written only into a result variable of the expected kind
// that is no static array and no null marker, so a script that ignores or mistypes a result loses
// nothing else.

#include <cstdint>

#include "script/funct.h"
#include "script/script_args.h"
#include "script/variable.h"

namespace tsr::math3d_internal {

// Script angles are degrees; the engine's are radians.
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.295776f;

inline bool IsScalarResult(const Variable* result, uint32_t kind) {
  return result != nullptr && TypeWordKind(result->typeWord) == kind && !result->IsStaticArray() &&
         !IsNullArg(result);
}

inline void SetFloatResult(Funct* funct, float value) {
  if (IsScalarResult(funct->result, KIND_FLOAT)) funct->result->value.f = value;
}

inline void SetIntResult(Funct* funct, int32_t value) {
  if (IsScalarResult(funct->result, KIND_INT)) funct->result->value.i = value;
}

inline void SetBoolResult(Funct* funct, bool value) {
  Variable* result = funct->result;
  if (Variable::IsBool(result) && !IsNullArg(result)) result->value.i = value ? 1 : 0;
}

inline float GetFloatArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  return IsNullArg(cell) ? 0.0f : *static_cast<const float*>(cell);
}

inline int32_t GetIntArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  return IsNullArg(cell) ? 0 : *static_cast<const int32_t*>(cell);
}

}  // namespace tsr::math3d_internal
