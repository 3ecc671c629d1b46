#include "script/interpreter/frame_plan.h"

#include <algorithm>

#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"

namespace tsr {
namespace {

// Room for one block start or static array start rounded up to 8 bytes.
constexpr uint64_t kAlignmentReserve = 8;

// Parameters come first among the variables; a count beyond them names none.
uint32_t ParamCountOf(const Funct& funct) {
  return std::min<uint32_t>(funct.paramCount, funct.variables.Count());
}

// Kinds whose assignment from any argument is a 4-byte copy (AssignVariable's default rule).
bool TakesFourByteCopy(const Variable& param) {
  if (param.IsStaticArray()) return false;
  switch (TypeWordKind(param.typeWord)) {
    case KIND_INT_LIKE:
    case KIND_INT:
    case KIND_FLOAT:
    case KIND_WORD:
      return true;
    default:
      return false;
  }
}

// Kinds whose fresh value is all zero bytes within the local's own 8-byte cell.
bool StartsAsZeroBytes(const Variable& local) {
  if (local.IsStaticArray()) return false;
  switch (TypeWordKind(local.typeWord)) {
    case KIND_INT_LIKE:
    case KIND_INT:
    case KIND_FLOAT:
    case KIND_WORD:
    case KIND_CLASS:
    case KIND_QWORD:
    case KIND_TYPENAME:
      return true;
    default:
      return false;
  }
}

bool IsPlain(const Funct& funct) {
  const uint32_t variable_count = funct.variables.Count();
  const uint32_t param_count = ParamCountOf(funct);
  for (uint32_t i = 0; i < variable_count; ++i) {
    const Variable& variable = *funct.variables[i];
    const bool plain =
        i < param_count ? (funct.functFlags & FUNC_PLAIN_ARGS) != 0 || TakesFourByteCopy(variable)
                        : (variable.flags & VAR_STATIC) != 0 || StartsAsZeroBytes(variable);
    if (!plain) return false;
  }
  return true;
}

}  // namespace

uint32_t DeclaredValueSize(const Variable* variable) {
  const VarType* type = variable->GetType();
  return type != nullptr ? type->valueSize : 0;
}

namespace {

// The most value-stack bytes PassArguments can lay out for the function (0 for a native): the
// block with the alignment, the storage of vectors passed by value and of static-array
// locals with the alignment of those that hold pointers. Counted in 64 bits: element counts
// times sizes can pass 4 GB.
uint64_t FrameLayoutBytes(const Funct* funct) {
  if ((funct->functFlags & FUNC_SCRIPT) == 0) return 0;
  const uint32_t variable_count = funct->variables.Count();
  uint64_t bytes = kAlignmentReserve + 8 * uint64_t{variable_count};
  const uint32_t param_count = ParamCountOf(*funct);
  if ((funct->functFlags & FUNC_PLAIN_ARGS) == 0) {
    for (uint32_t i = 0; i < param_count; ++i) {
      const Variable* param = funct->variables[i];
      if (TypeWordKind(param->typeWord) == KIND_VECTOR && (param->flags & VAR_ARRAY_ARG) == 0) {
        bytes += uint64_t{DeclaredValueSize(param)} * param->GetElementCount();
      }
    }
  }
  for (uint32_t i = param_count; i < variable_count; ++i) {
    const Variable* local = funct->variables[i];
    if ((local->flags & VAR_STATIC) != 0 || !local->IsStaticArray()) continue;
    const uint32_t value_size = DeclaredValueSize(local);
    // Arrays of pointers start 8-aligned (PassArguments).
    if (value_size >= 8) bytes += kAlignmentReserve;
    bytes += uint64_t{value_size} * local->GetElementCount();
  }
  return bytes;
}

}  // namespace

const FramePlan& RefreshFramePlan(const Funct* funct, FramePlan* plan) {
  plan->code = funct->code;
  plan->variables = funct->variables.Data();
  plan->variableCount = funct->variables.Count();
  plan->functFlags = funct->functFlags;
  plan->frameSize = funct->frameSize;
  plan->paramCount = funct->paramCount;
  plan->generation = g_declarationGeneration.load(std::memory_order_relaxed);
  const uint64_t layout = FrameLayoutBytes(funct);
  plan->neededBytes = layout > funct->frameSize ? layout : funct->frameSize;
  plan->plain = (funct->functFlags & FUNC_SCRIPT) != 0 && IsPlain(*funct);
  plan->checksNullArguments = false;
  for (uint32_t i = 0; i < ParamCountOf(*funct); ++i) {
    if ((funct->variables[i]->flags & VAR_NOT_NULL) != 0) plan->checksNullArguments = true;
  }
  plan->made = true;
  return *plan;
}

}  // namespace tsr
