// Assignment of texts and of whole values between cells. A text cell holds either a constant
// pooled by a context (shared by pointer) or a VM block of its own, never null.

#include <cstring>

#include "script/context/context_pool.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/var_type.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

// VM blocks carry their capacity in the 32-bit word at the start of their 8-byte header.
uint32_t BlockCapacity(const char* block) {
  uint32_t capacity;
  std::memcpy(&capacity, block - 8, sizeof(capacity));
  return capacity;
}

bool IsVmBlock(const ScriptContext* vm, const char* text) {
  return text != nullptr && text != vm->emptyString && vm->FindOwningStringPool(text) == nullptr;
}

// Stores a copy of the `length` bytes of text and a terminator, in the cell's own block when it
// is large enough.
void CopyText(ScriptContext* vm, const char* text, uint32_t length, void* cell) {
  char*& current = CellText(cell);
  const uint32_t bytes = length + 1;
  if (IsVmBlock(vm, current) && BlockCapacity(current) >= bytes) {
    std::memmove(current, text, length);  // the text may lie in this very block
    current[length] = '\0';
    return;
  }
  char* copy = vm->AllocBlock(bytes, nullptr);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  // Freed after the copy: the text may have been the old block.
  if (IsVmBlock(vm, current)) vm->FreeBlock(current);
  current = copy;
}

void CopyText(ScriptContext* vm, const char* text, void* cell) {
  CopyText(vm, text, static_cast<uint32_t>(std::strlen(text)), cell);
}

void ShareText(ScriptContext* vm, const char* pooled, void* cell) {
  char*& current = CellText(cell);
  if (current == pooled) return;
  if (IsVmBlock(vm, current)) vm->FreeBlock(current);
  current = const_cast<char*>(pooled);
}

}  // namespace

void ScriptContext::AssignString(const char* text, const Variable* destination, void* cell,
                                 bool force_copy) {
  ScriptContext* vm = root;
  if (text == nullptr) text = vm->emptyString;
  const ContextPool* owner = vm->FindOwningStringPool(text);
  // A constant of a third context may go with that context's module: such texts are copied.
  const ContextPool* destination_pool = destination != nullptr && destination->context != nullptr
                                            ? &destination->context->pool
                                            : nullptr;
  const bool foreign = owner != nullptr && owner != &pool && owner != destination_pool;
  if (owner == nullptr || force_copy || foreign) {
    CopyText(vm, text, cell);
  } else {
    ShareText(vm, text, cell);
  }
}

void ScriptContext::AssignStringValue(const char* text, void* cell, bool force_copy) {
  ScriptContext* vm = root;
  if (text == nullptr) text = vm->emptyString;
  if (force_copy || vm->FindOwningStringPool(text) == nullptr) {
    CopyText(vm, text, cell);
  } else {
    ShareText(vm, text, cell);
  }
}

void ScriptContext::AssignStringCopy(const char* text, uint32_t length, void* cell) {
  const void* end = std::memchr(text, '\0', length);
  if (end != nullptr) length = static_cast<uint32_t>(static_cast<const char*>(end) - text);
  CopyText(root, text, length, cell);
}

void ScriptContext::AssignVariable(void* source_cell, const Variable* source,
                                   void* destination_cell, const Variable* destination) {
  if (destination->IsStaticArray()) {
    if (TypeWordKind(destination->typeWord) == KIND_VECTOR && source->dim2 == 0) {
      float* target = CellFloats(destination_cell);
      const float* from = CellFloats(source_cell);
      if (target != nullptr && from != nullptr && target != from) {
        std::memmove(target, from, 3 * sizeof(float));
      }
    } else {
      // The destination refers to the source's elements from now on.
      CellPointer(destination_cell) = CellPointer(source_cell);
    }
    return;
  }
  const VarType* source_type = source->GetType();
  const bool source_is_enum = source_type != nullptr && (source_type->typeFlags & TYPE_ENUM) != 0;
  const uint32_t kind = source_is_enum ? KIND_INT : TypeWordKind(destination->typeWord);
  switch (kind) {
    case KIND_STRING:
      AssignString(CellText(source_cell), destination, destination_cell, false);
      return;
    case KIND_CLASS: {
      const bool source_weak = source->IsTrackedRef() && (source->flags & VAR_STRONG) == 0;
      if (!source_weak) {
        StoreInstance(destination_cell, *destination,
                      static_cast<Instance*>(CellPointer(source_cell)));
        return;
      }
      auto* tracker = static_cast<WeakPtrTracker*>(CellPointer(source_cell));
      if (!destination->IsTrackedRef()) {
        CellPointer(destination_cell) = GetTrackedInstance(tracker);
      } else if ((destination->flags & VAR_STRONG) != 0) {
        AssignStrongRef(destination_cell, GetTrackedInstance(tracker));
      } else {
        AssignTracker(destination_cell, tracker);
      }
      return;
    }
    case KIND_QWORD:
    case KIND_TYPENAME:
      std::memcpy(destination_cell, source_cell, 8);
      return;
    default:
      std::memcpy(destination_cell, source_cell, 4);
      return;
  }
}

}  // namespace tsr
