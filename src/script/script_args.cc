/*
 * Turns argument cells into typed values for natives and writes strings back through them.
 * IsNullArg is the common gate: for a null cell the readers give zero, a null instance or a shared
 * zero block. Scalars are copied out, whereas vectors, matrices and quaternions come back as
 * pointers to the storage the cell refers to.
 */
#include "script/script_args.h"

#include <cstring>

#include "script/result_writers.h"
#include "script/script_context.h"
#include "script/value_rules.h"

namespace tsr {
namespace {

// Shared by every thread: the contents do not matter between calls, only that a native finds
// zeros when it starts.
alignas(16) Matrix33 g_zero_matrix33;
alignas(16) Matrix34 g_zero_matrix34;
alignas(16) Quaternion g_zero_quat;
alignas(16) Vector3 g_zero_vector;
alignas(16) float g_zero_float4[4];
// 36 bytes are nine floats and 48 are twelve: ElementsOr casts cell storage to these types, so
// padding would misplace elements.
static_assert(sizeof(Matrix33) == 36 && sizeof(Matrix34) == 48);
static_assert(sizeof(Quaternion) == 16 && sizeof(Vector3) == 12);

template <class T>
T* ElementsOr(const void* cell, T* zero_block) {
  if (!IsNullArg(cell)) {
    // A static array whose storage is missing is as null as a null marker.
    if (void* elements = *static_cast<void* const*>(cell)) return static_cast<T*>(elements);
  }
  // Cleared on each use, because an earlier native may have written through the returned pointer.
  // Two null arguments of one type receive the same block.
  std::memset(static_cast<void*>(zero_block), 0, sizeof(T));
  return zero_block;
}

}  // namespace

void ScriptArgs::SetString(uint32_t index, const char* text, bool force_copy) const {
  const Variable* param = params[index];
  if (!Variable::IsString(param) || IsNullArg(values[index])) return;
  SetStringValue(text, param, values[index], force_copy);
}

bool IsNullArg(const void* cell) {
  if (cell == nullptr) return true;
  const ScriptContext* vm = CurrentScriptVM;
  // The VM's two marker cells are recognised by address, not content; with no current VM, only a
  // null pointer counts.
  return vm != nullptr && (cell == vm->nullArg || cell == vm->absentArg);
}

Instance* GetObjectArg(const void* cell, const Variable* param) {
  if (IsNullArg(cell)) return nullptr;
  void* stored = *static_cast<void* const*>(cell);
  // A tracked reference without VAR_STRONG holds a WeakPtrTracker in its cell, which must be
  // resolved to reach the instance. With no param, the cell is read as a plain instance pointer.
  const bool weak = param != nullptr && param->IsTrackedRef() && (param->flags & VAR_STRONG) == 0;
  if (weak) return GetTrackedInstance(static_cast<const WeakPtrTracker*>(stored));
  return static_cast<Instance*>(stored);
}

Instance* GetObjectArgRef(const void* value, const Variable* variable) {
  return GetObjectArg(value, variable);
}

namespace {

template <typename T>
T ReadScalarArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  T value{};
  if (!IsNullArg(cell)) std::memcpy(&value, cell, sizeof(T));
  return value;
}

}  // namespace

int32_t GetIntArg(const ScriptArgs* args, uint32_t index) {
  return ReadScalarArg<int32_t>(args, index);
}

float GetFloatArg(const ScriptArgs* args, uint32_t index) {
  return ReadScalarArg<float>(args, index);
}

bool GetBoolArg(const ScriptArgs* args, uint32_t index) {
  // Only one byte is read, and a value such as 2 still counts as true.
  return ReadScalarArg<uint8_t>(args, index) != 0;
}

Vector3* GetVectorArg(const void* cell) {
  return ElementsOr(cell, &g_zero_vector);
}
Matrix33* GetMatrix33Arg(const void* cell) {
  return ElementsOr(cell, &g_zero_matrix33);
}
Matrix34* GetMatrix34Arg(const void* cell) {
  return ElementsOr(cell, &g_zero_matrix34);
}
Quaternion* GetQuatArg(const void* cell) {
  return ElementsOr(cell, &g_zero_quat);
}

float* GetFloat4Arg(const void* cell) {
  using Float4 = float[4];
  // T is the whole array, so a null cell clears all 16 bytes, not just one float.
  return *ElementsOr<Float4>(cell, &g_zero_float4);
}

}  // namespace tsr
