/*
 * Backs the argument readers of ScriptArgs natives. Object cells are resolved by their parameter's
 * declaration, null vector, matrix and quadruple arguments get a static block cleared on request,
 * and floats can be refused when not finite. The blocks are one per type, so two null arguments of
 * the same type in one call share the same memory.
 */
#include "script/natives/script_args.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

// Shared by every thread: the contents do not matter between calls, only that a native finds
// zeros when it starts.
alignas(16) Matrix33 g_zero_matrix33;
alignas(16) Matrix34 g_zero_matrix34;
alignas(16) Quaternion g_zero_quat;
alignas(16) Vector3 g_zero_vector;
alignas(16) float g_zero_float4[4];
static_assert(sizeof(Matrix33) == 36 && sizeof(Matrix34) == 48);
static_assert(sizeof(Quaternion) == 16 && sizeof(Vector3) == 12);

}  // namespace

void ScriptArgs::SetString(uint32_t index, const char* text, bool force_copy) const {
  const Variable* param = params[index];
  if (!Variable::IsString(param) || IsNullArg(values[index])) return;
  SetStringValue(text, param, values[index], force_copy);
}

Instance* GetObjectArg(const void* cell, const Variable* param) {
  if (IsNullArg(cell)) return nullptr;
  void* stored = *static_cast<void* const*>(cell);
  // Only a tracked reference without the strong flag stores a tracker; without a declaration the
  // cell is read as a plain instance pointer.
  const bool weak = param != nullptr && param->IsTrackedRef() && (param->flags & VAR_STRONG) == 0;
  if (weak) return GetTrackedInstance(static_cast<const WeakPtrTracker*>(stored));
  return static_cast<Instance*>(stored);
}

Instance* GetObjectArgRef(const void* value, const Variable* variable) {
  return GetObjectArg(value, variable);
}

namespace script_args_internal {
namespace {

template <class T>
T* Zeroed(T* block) {
  std::memset(static_cast<void*>(block), 0, sizeof(T));
  return block;
}

}  // namespace

Vector3* ZeroedVector() {
  return Zeroed(&g_zero_vector);
}
Matrix33* ZeroedMatrix33() {
  return Zeroed(&g_zero_matrix33);
}
Matrix34* ZeroedMatrix34() {
  return Zeroed(&g_zero_matrix34);
}
Quaternion* ZeroedQuat() {
  return Zeroed(&g_zero_quat);
}
float* ZeroedFloat4() {
  // The address of the array makes T float[4], so all 16 bytes are cleared; the dereference then
  // decays to a float pointer.
  return *Zeroed(&g_zero_float4);
}

}  // namespace script_args_internal

bool GetFiniteFloatArg(const ScriptArgs* args, uint32_t index, const char* native, float* out) {
  const float value = GetFloatArg(args, index);
  // A null argument reads as 0 and passes. On failure the output is left unwritten, so the caller
  // must test the return value.
  if (!std::isfinite(value)) {
    // The longest text, "argument 4294967295", takes 20 bytes with its terminator.
    char what[32];
    std::snprintf(what, sizeof(what), "argument %u", static_cast<unsigned>(index));
    RaiseNotFinite(native, what);
    return false;
  }
  *out = value;
  return true;
}

}  // namespace tsr
