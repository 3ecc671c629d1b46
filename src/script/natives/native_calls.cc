// Calls of natives with a plain C signature: the arguments go out as 8-byte slots to the adapter
// registration made from the native's C++ signature, and its result is stored by the result's
// kind.
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/operand_resolution.h"
#include "script/interpreter/script_thread.h"
#include "script/natives/direct_native.h"
#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"

namespace tsr {
namespace {

void RaiseNamed(ScriptContext* vm, const char* format, const char* name) {
  char text[256];
  if (std::snprintf(text, sizeof(text), format, name != nullptr ? name : "") < 0) text[0] = '\0';
  vm->Error(text, 1);
}

ScriptContext* RootOf(const Funct* funct) {
  return funct->context != nullptr ? funct->context->root : CurrentScriptVM;
}

}  // namespace

void Funct::CallDirect(Instance* instance, void* const* cells) {
  // Not cleared: the adapter reads only the slots filled.
  uint64_t slots[kMaxDirectArgSlots];
  uint32_t used = 0;
  if (instance != nullptr) slots[used++] = reinterpret_cast<uintptr_t>(instance);
  Variable* const out = result;
  const uint32_t result_kind = out != nullptr ? TypeWordKind(out->typeWord) : KIND_VOID;
  if (result_kind == KIND_VECTOR) slots[used++] = out->value.bits;

  // Natives called from native code get their parameter variables as cells.
  void* const* args = cells != nullptr ? cells : reinterpret_cast<void* const*>(variables.Data());
  const uint32_t param_count = paramCount < variables.Count() ? paramCount : variables.Count();
  for (uint32_t i = 0; i < param_count; ++i) {
    const Variable* param = variables[i];
    const uint32_t kind = TypeWordKind(param->typeWord);
    const bool whole = param->IsStaticArray() || kind == KIND_VECTOR || kind == KIND_STRING ||
                       kind == KIND_CLASS || kind == KIND_TYPENAME;
    if (!whole && kind != KIND_INT && kind != KIND_FLOAT) continue;
    // The slots are a fixed array: a native needing more is refused rather than overrun it.
    if (used == kMaxDirectArgSlots) {
      ClearResult();
      RaiseNamed(RootOf(this), "Function '%s' has too many arguments for a direct call", name);
      return;
    }
    if (whole) {
      std::memcpy(&slots[used++], args[i], 8);
    } else {
      uint32_t word;
      std::memcpy(&word, args[i], 4);
      slots[used++] = word;
    }
  }

  const uint64_t value = reinterpret_cast<DirectNativeEntry>(code)(slots, used);
  if (out == nullptr) return;
  // A vector result was written through its storage address; the storage pointer stays.
  if (result_kind == KIND_VECTOR) return;
  if (out->IsStaticArray()) {
    out->value.bits = value;
    return;
  }
  switch (result_kind) {
    case KIND_INT:
    case KIND_FLOAT:  // the float's own 32 bits
      out->value.u = static_cast<uint32_t>(value);
      return;
    case KIND_STRING:
    case KIND_CLASS:
    case KIND_TYPENAME:
      out->value.bits = value;
      return;
    default:
      return;
  }
}

void ScriptContext::CallNativeFunction(ScriptContext* context, ScriptThread* thread,
                                       ScriptFrame* frame, Funct* funct, void* const* cells,
                                       const uint32_t* operand_words) {
  ScriptContext& vm = *root;
  if (funct == nullptr) {
    vm.Error("Function not linked", 1);
    return;
  }
  if (funct->code == nullptr) {
    RaiseNamed(&vm, "Function '%s' not linked", funct->name);
    return;
  }
  void* gathered[kMaxDirectArgSlots];
  Variable* declarations[kMaxDirectArgSlots];
  if (operand_words != nullptr && cells == nullptr) {
    if (!GatherArguments(context, funct, operand_words, gathered, declarations)) return;
    cells = gathered;
  }
  CallNative(context, thread, frame, funct, nullptr, cells);
}

void ScriptContext::CallNative(ScriptContext* /*context*/, ScriptThread* /*thread*/,
                               ScriptFrame* /*frame*/, Funct* funct, Instance* instance,
                               void* const* cells) {
  ScriptContext& vm = *root;
  void* const saved_instance = vm.thisVariable->value.pointer;
  funct->CallDirect(instance, cells);
  Variable* out = funct->result;
  if (out != nullptr) {
    // Only the low byte of a bool result is the native's answer.
    if (TypeWordKind(out->typeWord) == KIND_INT && out->GetType() == vm.boolType) {
      out->value.u &= 0xFF;
    }
    if ((out->flags & VAR_NOT_NULL) != 0 && out->value.pointer == nullptr) {
      vm.Error("NULL pointer to instance", 1);
    }
  }
  if (vm.thisVariable->value.pointer != saved_instance) {
    vm.thisVariable->value.pointer = saved_instance;
  }
}

}  // namespace tsr
