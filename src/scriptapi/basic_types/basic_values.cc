/*
 * Reads native arguments by copying their cell's bytes into a zeroed value, and writes results
 * through one shared check, so a result of the wrong kind leaves the write undone.
 */
#include "scriptapi/basic_types/basic_values.h"

#include <cstring>

#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr::BasicValues {
namespace {

template <typename T>
T ReadCell(const ScriptArgs* args, uint32_t index) {
  // The index isn't checked against the argument count; callers must keep it in range.
  const void* cell = args->values[index];
  T value{};
  if (cell != nullptr && !IsNullArg(cell)) std::memcpy(&value, cell, sizeof(T));
  return value;
}

}  // namespace

VarType* TypeArg(const ScriptArgs* args, uint32_t index) {
  return ReadCell<VarType*>(args, index);
}

const char* TextArg(const ScriptArgs* args, uint32_t index) {
  return ReadCell<const char*>(args, index);
}

Variable* WritableResult(Funct* funct, uint32_t kind) {
  Variable* result = funct != nullptr ? funct->result : nullptr;
  // The kind must match exactly, because the writers then fill the value as that kind without
  // looking again.
  if (result == nullptr || TypeWordKind(result->typeWord) != kind || result->IsStaticArray() ||
      IsNullArg(result)) {
    return nullptr;
  }
  return result;
}

void WriteTypeResult(Funct* funct, VarType* type) {
  if (Variable* result = WritableResult(funct, KIND_TYPENAME)) result->value.pointer = type;
}

void WriteTextResult(Funct* funct, const char* text) {
  if (Variable* result = WritableResult(funct, KIND_STRING)) {
    SetStringValue(text, result, result, false);
  }
}

}  // namespace tsr::BasicValues
