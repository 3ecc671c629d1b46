/*
 * Moves single float, int and bool values between script cells and C++, copying argument bytes
 * without checking the parameter's kind but testing the target before each write.
 */
#include "scriptapi/math/scalar_values.h"

#include <cstring>

namespace tsr {
namespace {

// A result or out variable that may receive a single value of `kind`.
bool TakesScalar(const Variable* variable, uint32_t kind) {
  // The null test must stay first, because the later tests read the variable.
  return variable != nullptr && TypeWordKind(variable->typeWord) == kind &&
         !variable->IsStaticArray() && !IsNullArg(variable);
}

template <typename T>
T ReadCell(const ScriptArgs* args, uint32_t index) {
  // A null cell leaves this zeroed value in place, and memcpy asks no alignment of the cell.
  T value{};
  if (const void* cell = args->values[index]) std::memcpy(&value, cell, sizeof(T));
  return value;
}

}  // namespace

float GetFloatArg(const ScriptArgs* args, uint32_t index) {
  return ReadCell<float>(args, index);
}

int32_t GetIntArg(const ScriptArgs* args, uint32_t index) {
  return ReadCell<int32_t>(args, index);
}

void SetFloatResult(Variable* result, float value) {
  if (TakesScalar(result, KIND_FLOAT)) result->value.f = value;
}

void SetIntResult(Variable* result, int32_t value) {
  if (TakesScalar(result, KIND_INT)) result->value.i = value;
}

void SetBoolResult(Variable* result, bool value) {
  if (Variable::IsBool(result) && !IsNullArg(result)) result->value.i = value ? 1 : 0;
}

void SetFloatOutArg(const ScriptArgs* args, uint32_t index, float value) {
  void* cell = args->values[index];
  // The parameter supplies the type, but the write goes to the cell, so the cell gets its own null
  // marker test.
  if (TakesScalar(args->GetParam(index), KIND_FLOAT) && !IsNullArg(cell)) {
    std::memcpy(cell, &value, sizeof(value));
  }
}

}  // namespace tsr
