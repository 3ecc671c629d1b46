// The value rules of one variable's cells: what a value owns (VM-block texts, counts on objects
// or on weak trackers) is released, reset for reuse or freshly filled.

#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

// A text the value owns: neither the shared empty text nor a constant of one of the VM's pools.
bool IsOwnedBlock(ScriptContext* vm, const char* text) {
  return text != nullptr && text != vm->emptyString && vm->FindOwningStringPool(text) == nullptr;
}

char*& ElementText(const ValueElements& elements, uint32_t index) {
  return CellText(elements.first + uint64_t{index} * elements.stride);
}

void*& ElementPointer(const ValueElements& elements, uint32_t index) {
  return CellPointer(elements.first + uint64_t{index} * elements.stride);
}

bool IsManagedType(const Variable& variable) {
  const VarType* type = variable.GetType();
  return type != nullptr && (type->typeFlags & TYPE_MANAGED) != 0;
}

// Drops what each tracked element holds (a count on the object, or on its tracker) and nulls it.
void ReleaseTrackedElements(const Variable& variable, const ValueElements& elements) {
  const bool strong = (variable.flags & VAR_STRONG) != 0;
  for (uint32_t i = 0; i < elements.count; ++i) {
    void*& slot = ElementPointer(elements, i);
    void* held = slot;
    if (held == nullptr) continue;
    slot = nullptr;
    if (strong) {
      ReleaseReference(static_cast<ManagedInstance*>(static_cast<Instance*>(held)));
    } else {
      ReleaseReference(static_cast<WeakPtrTracker*>(held));
    }
  }
}

}  // namespace

bool Variable::IsBuiltinVariable() const {
  const ScriptContext* vm = RootOf(*this);
  if (vm == nullptr || name == nullptr) return false;
  for (const Variable* builtin : {vm->thisVariable, vm->superVariable, vm->valueVariable}) {
    if (builtin != nullptr && builtin->name == name) return true;
  }
  return false;
}

bool Variable::IsTrackedRef() const {
  if (TypeWordKind(typeWord) != KIND_CLASS) return false;
  if ((flags & (VAR_ARRAY_ARG | VAR_UNTRACKED)) != 0) return false;
  return IsManagedType(*this) && !IsBuiltinVariable();
}

void Variable::ClearValue(void* cell) const {
  const uint32_t kind = TypeWordKind(typeWord);
  const ValueElements elements = GetValueElements(*this, cell);
  if (kind == KIND_STRING) {
    if ((flags & VAR_ARRAY_ARG) != 0) return;
    ScriptContext* vm = RootOf(*this);
    for (uint32_t i = 0; i < elements.count; ++i) {
      char*& text = ElementText(elements, i);
      if (!IsOwnedBlock(vm, text)) continue;
      vm->FreeBlock(text);
      text = vm->emptyString;
    }
  } else if (kind == KIND_CLASS && IsTrackedRef()) {
    ReleaseTrackedElements(*this, elements);
  }
}

void Variable::ReleaseReferences(void* cell) const {
  if (TypeWordKind(typeWord) != KIND_CLASS) return;
  const ValueElements elements = GetValueElements(*this, cell);
  const bool tracked = IsTrackedRef();
  // A plain class, or an untracked reference, owns its objects: releasing them deletes them.
  const bool owning = !IsManagedType(*this) || (flags & (VAR_ARRAY_ARG | VAR_UNTRACKED)) != 0;
  if (owning) {
    for (uint32_t i = 0; i < elements.count; ++i) {
      void*& slot = ElementPointer(elements, i);
      auto* held = static_cast<Instance*>(slot);
      slot = nullptr;
      if (held != nullptr) held->DeleteObject();
    }
  }
  if (tracked) {
    ReleaseTrackedElements(*this, elements);
  } else if (!IsStaticArray()) {
    CellPointer(cell) = nullptr;
  }
}

void Variable::ResetValue(void* cell) const {
  const uint32_t kind = TypeWordKind(typeWord);
  if (kind == KIND_STRING) {
    ScriptContext* vm = RootOf(*this);
    const ValueElements elements = GetValueElements(*this, cell);
    for (uint32_t i = 0; i < elements.count; ++i) {
      char*& text = ElementText(elements, i);
      // A VM block keeps its memory for the next text; anything else turns into the empty text.
      if ((flags & VAR_ARRAY_ARG) == 0 && IsOwnedBlock(vm, text)) {
        text[0] = '\0';
      } else {
        text = vm->emptyString;
      }
    }
    if (IsStaticArray() && elements.count == 0) CellPointer(cell) = nullptr;
    return;
  }
  if (!IsStaticArray()) {
    std::memset(cell, 0, ValueBytesOfKind(kind));
    return;
  }
  const ValueElements elements = GetValueElements(*this, cell);
  if (elements.count == 0) {
    // As fresh storage: an array without elements (a native handle) holds null.
    CellPointer(cell) = nullptr;
    return;
  }
  std::memset(elements.first, 0, uint64_t{elements.count} * elements.stride);
}

void Variable::InitStorage(void* cell) const {
  if (IsStaticArray() && GetElementCount() == 0) {
    CellPointer(cell) = nullptr;
    return;
  }
  const ValueElements elements = GetValueElements(*this, cell);
  if (TypeWordKind(typeWord) == KIND_STRING) {
    ScriptContext* vm = RootOf(*this);
    for (uint32_t i = 0; i < elements.count; ++i) ElementText(elements, i) = vm->emptyString;
    return;
  }
  std::memset(elements.first, 0, uint64_t{elements.count} * elements.stride);
}

}  // namespace tsr
