#pragma once
// Small helpers the value rules share: how wide a cell of a kind is, where a variable's
// elements lie, which root a variable answers to, and the managed view of an instance.

#include <cstdint>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "script/types/script_types.h"
#include "script/types/variable.h"

namespace tsr {

// Bytes of one value (one element of a static array) of the kind: texts, objects, typenames and
// 8-byte values are pointer wide, everything else is a 4-byte word.
inline constexpr uint32_t ValueBytesOfKind(uint32_t kind) {
  return kind == KIND_STRING || kind == KIND_CLASS || kind == KIND_QWORD || kind == KIND_TYPENAME
             ? 8
             : 4;
}

// The cells a value rule walks: a static array's elements (possibly none), else the cell itself.
struct ValueElements {
  char* first;
  uint32_t count;
  uint32_t stride;
};

inline ValueElements GetValueElements(const Variable& variable, void* cell) {
  const uint32_t stride = ValueBytesOfKind(TypeWordKind(variable.typeWord));
  if (!variable.IsStaticArray()) return {static_cast<char*>(cell), 1, stride};
  char* elements = static_cast<char*>(CellPointer(cell));
  return {elements, elements != nullptr ? variable.GetElementCount() : 0u, stride};
}

// The managed object of an instance; null for anything else, so a plain instance is never
// counted by mistake. The class tells; a native object without class is asked itself.
inline ManagedInstance* AsManagedInstance(Instance* instance) {
  if (instance == nullptr) return nullptr;
  if (const Class* type = instance->GetClass()) {
    return type->IsManaged() ? static_cast<ManagedInstance*>(instance) : nullptr;
  }
  return dynamic_cast<ManagedInstance*>(instance);
}

// The virtual machine whose constants (empty text, built-in variables, VM blocks) the
// variable's values use.
inline ScriptContext* RootOf(const Variable& variable) {
  return variable.context != nullptr ? variable.context->root : CurrentScriptVM;
}

// What a strong cell holds, back as an instance (managed objects start with their Instance part).
inline ManagedInstance* StrongCellObject(void* cell) {
  return static_cast<ManagedInstance*>(static_cast<Instance*>(CellPointer(cell)));
}

}  // namespace tsr
