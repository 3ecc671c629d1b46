// Value instructions that leave the interpreter's loop: groups pushed to and popped from the
// thread's value stack, typed element access, and static-array copies.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/instances/weak_ptr.h"
#include "script/interpreter/interpreter_ops.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

// Moves values between operand cells, arrays and the thread's value stack, where each group is a
// 4-byte header (count in the low 16 bits, kind above) with its values on top. A push or pop first
// limits its count, then checks the size of the whole group, and only then moves bytes, so a
// refused instruction leaves the stack as it was. What a stacked reference or string owns is
// settled by the push and taken over by the matching pop. Element access and array copies work on
// the storage a cell points at and share the same reference-copying and value-size rules.
constexpr uint32_t kVectorBytes = 12;

// Zero and negative counts become 0, and larger ones stop at 0xFFFF, the most the header's 16-bit
// count can hold. The size check and the copy both use this limited count, so they agree.
uint32_t GroupCount(int32_t count) {
  return count > 0 ? std::min<uint32_t>(static_cast<uint32_t>(count), 0xFFFF) : 0u;
}

// There is no bounds check here: the caller must have passed PushFits for the whole group, header
// included.
void PushBytes(ScriptThread* thread, const void* source, uint32_t bytes) {
  if (bytes != 0) std::memcpy(thread->valueStack + thread->stackUsed, source, bytes);
  thread->stackUsed += bytes;
}
void PushHeader(ScriptThread* thread, uint32_t count, uint32_t kind) {
  const uint32_t header = (count & 0xFFFF) | (kind << 16);
  PushBytes(thread, &header, 4);
}
// Moves stackUsed back by the values and the header; returns where the values lie.
const uint8_t* PopGroup(ScriptThread* thread, uint32_t value_bytes) {
  // The values lie on top of their header, so they come off first. The header is skipped without
  // being compared; the size comes from the instruction alone. The returned bytes are now above
  // stackUsed, and the next push may overwrite them.
  thread->stackUsed -= value_bytes;
  const uint8_t* values = thread->valueStack + thread->stackUsed;
  thread->stackUsed -= 4;
  return values;
}

// Bytes of the group a push or pop of `n` values moves, header included; OP_PUSH8_TWICE and
// OP_POP8_COUNTED move at least one value, and the former one more than it counts.
uint64_t GroupBytes(uint32_t opcode, uint32_t n) {
  // The sums are 64-bit and must match what the push and pop cases really move. For n = 3,
  // OP_PUSH4 needs 4 + 12 = 16 bytes, OP_PUSH_VECTOR 4 + 36 = 40 and OP_PUSH8_TWICE 4 + 24 + 8 =
  // 36; for n = 0 the last still needs 20.
  switch (opcode) {
    case OP_PUSH4:
    case OP_POP4:
      return 4 + 4 * uint64_t{n};
    case OP_PUSH_VECTOR:
    case OP_POP_VECTOR:
      return 4 + uint64_t{kVectorBytes} * n;
    case OP_PUSH8_TWICE:
      return 4 + 8 * uint64_t{n > 1 ? n : 1} + 8;
    case OP_POP8_COUNTED:
      return 4 + 8 * uint64_t{n > 1 ? n : 1};
    default:
      return 4 + 8 * uint64_t{n};
  }
}

// The compiled code is trusted to keep its groups within the frame's reservation; code that does
// not must not write past the thread record or read the frame's locals (or the caller's) back
// as values.
bool PushFits(ScriptContext* vm, const ScriptThread* thread, uint64_t bytes) {
  if (thread->stackUsed + bytes <= kValueStackBytes) return true;
  vm->Error("Stack overflow", 2);
  return false;
}
bool PopFits(ScriptContext* vm, const ScriptThread* thread, uint64_t bytes) {
  const ScriptFrame& frame = thread->frames[thread->frameCount];
  // The frame's locals end at the floor, and a pop may not reach below it. With stackBase 100,
  // localsSize 40 and stackUsed 160, 20 bytes can be popped: four 4-byte values and their header
  // fit, five do not.
  const uint64_t floor = thread->frameCount > 0 ? uint64_t{frame.stackBase} + frame.localsSize : 0;
  // The first comparison keeps the unsigned subtraction from wrapping when stackUsed is below the
  // floor.
  if (thread->stackUsed >= floor && thread->stackUsed - floor >= bytes) return true;
  vm->Error("Stack underflow", 1);
  return false;
}

// The values of an operand: a static array's elements, else the cell itself.
char* ValuesOf(void* cell, const Variable* variable) {
  return variable->IsStaticArray() ? static_cast<char*>(CellPointer(cell))
                                   : static_cast<char*>(cell);
}

void PushString(ScriptContext* vm, ScriptThread* thread, const char* text) {
  // Text from a string pool is pushed as it is, and null stays null. Other text gets a block of
  // its own, terminator included, because the variable may change or free its text while the group
  // is on the stack.
  if (text != nullptr && vm->FindOwningStringPool(text) == nullptr) {
    text = vm->AllocBlock(static_cast<uint32_t>(std::strlen(text)) + 1, text);
  }
  PushBytes(thread, &text, 8);
}

// One object reference copied between a source slot and a destination slot.
void CopyReference(void* source, bool source_weak, void* destination, const Variable* target) {
  // The target's declaration picks the kind of store, and source_weak tells whether the source
  // slot holds a tracker or an instance pointer. An uncounted target gets the bare pointer and
  // takes no count.
  const bool counted = IsCountedOperand(target);
  const bool strong = counted && (target->flags & VAR_STRONG) != 0;
  if (!source_weak) {
    auto* instance = static_cast<Instance*>(CellPointer(source));
    if (!counted) {
      CellPointer(destination) = instance;
    } else if (strong) {
      AssignStrongRef(destination, instance);
    } else {
      AssignWeakRef(destination, instance);
    }
    return;
  }
  auto* tracker = static_cast<WeakPtrTracker*>(CellPointer(source));
  if (!counted) {
    CellPointer(destination) = GetTrackedInstance(tracker);
  } else if (strong) {
    AssignStrongRef(destination, GetTrackedInstance(tracker));
  } else {
    // From weak to weak the tracker itself is handed on, with no need to look up its instance.
    AssignTracker(destination, tracker);
  }
}

bool IsWeakSource(const Variable* variable) {
  // Built-in variables are left out as in IsCountedOperand, so CopyReference reads their cells as
  // plain instance pointers.
  return Variable::IsWeakManagedRef(variable) && !variable->IsBuiltinVariable();
}

uint32_t ValueSizeOf(const Variable* variable) {
  const VarType* type = variable->GetType();
  // A declaration without a type is treated as holding 4-byte values.
  return type != nullptr ? type->valueSize : 4u;
}

}  // namespace

void PushInstruction(ScriptContext* vm, ScriptThread* thread, uint32_t opcode, void* cell,
                     const Variable* variable, int32_t count) {
  // These operands are Variable records by contract; the declaration is read through the cell
  // when the operand entry names none.
  if (variable == nullptr) variable = static_cast<const Variable*>(cell);
  const uint32_t n = GroupCount(count);
  if (!PushFits(vm, thread, GroupBytes(opcode, n))) return;
  const uint32_t kind = TypeWordKind(variable->typeWord);
  switch (opcode) {
    case OP_PUSH4:
      PushHeader(thread, n, kind);
      PushBytes(thread, ValuesOf(cell, variable), 4 * n);
      return;
    case OP_PUSH_REF: {
      PushHeader(thread, n, kind);
      PushBytes(thread, ValuesOf(cell, variable), 8 * n);
      // The stacked copy of a single counted cell is a holder of its own, so it takes a count: on
      // the object when the variable is strong, otherwise on the tracker. Without it, the object
      // could go while only the stack still names it. Array elements are pushed as bare bytes.
      if (variable->IsStaticArray() || !IsCountedOperand(variable)) return;
      void* object = CellPointer(cell);
      if (object == nullptr) return;
      if ((variable->flags & VAR_STRONG) != 0) {
        if (ManagedInstance* managed = AsManagedInstance(static_cast<Instance*>(object))) {
          AddReference(managed);
        }
      } else {
        AddReference(static_cast<WeakPtrTracker*>(object));
      }
      return;
    }
    case OP_PUSH8_TWICE:
      PushHeader(thread, n, kind);
      // With more than one value the cell is a pointer to them; otherwise the cell itself is the
      // value. Either way the cell's own 8 bytes follow on top.
      if (n > 1) {
        PushBytes(thread, CellPointer(cell), 8 * n);
      } else {
        PushBytes(thread, cell, 8);
      }
      PushBytes(thread, cell, 8);
      return;
    case OP_PUSH_STRING: {
      PushHeader(thread, n, KIND_STRING);
      const char* texts = ValuesOf(cell, variable);
      for (uint32_t i = 0; i < n; ++i) {
        const char* text;
        std::memcpy(&text, texts + 8 * i, 8);
        PushString(vm, thread, text);
      }
      return;
    }
    case OP_PUSH_VECTOR:
      PushHeader(thread, n, KIND_VECTOR);
      // A vector operand's cell points at its components, so n vectors are read as one run of 12 *
      // n bytes from there.
      PushBytes(thread, CellPointer(cell), kVectorBytes * n);
      return;
    default:  // OP_PUSH8
      PushHeader(thread, n, kind);
      PushBytes(thread, ValuesOf(cell, variable), 8 * n);
      return;
  }
}

void PopInstruction(ScriptContext* vm, ScriptThread* thread, uint32_t opcode, void* cell,
                    const Variable* variable, int32_t count) {
  if (variable == nullptr) variable = static_cast<const Variable*>(cell);
  const uint32_t n = GroupCount(count);
  if (!PopFits(vm, thread, GroupBytes(opcode, n))) return;
  switch (opcode) {
    case OP_POP4:
      std::memcpy(ValuesOf(cell, variable), PopGroup(thread, 4 * n), 4 * n);
      return;
    case OP_POP_REF: {
      // A static array's cell holds element storage, not a reference: nothing to release. The
      // popped value is in place before the old one goes: releasing can run a destructor that
      // stores into this same cell.
      void* old = nullptr;
      if (!variable->IsStaticArray() && IsCountedOperand(variable)) old = CellPointer(cell);
      // The count taken by OP_PUSH_REF moves into the cell along with the bytes, so none is added
      // here.
      std::memcpy(ValuesOf(cell, variable), PopGroup(thread, 8 * n), 8 * n);
      // The old reference is released through the local copy, never through the cell. For arrays
      // and uncounted operands the copy is still null, so there is nothing to drop.
      if ((variable->flags & VAR_STRONG) != 0) {
        AssignStrongRef(&old, nullptr);
      } else {
        AssignWeakRef(&old, nullptr);
      }
      return;
    }
    case OP_POP8_COUNTED:
      if (n > 1) {
        std::memcpy(CellPointer(cell), PopGroup(thread, 8 * n), 8 * n);
      } else {
        std::memcpy(cell, PopGroup(thread, 8), 8);
      }
      return;
    case OP_POP_STRING: {
      const uint8_t* texts = PopGroup(thread, 8 * n);
      char* destination = ValuesOf(cell, variable);
      for (uint32_t i = 0; i < n; ++i) {
        char* text;
        std::memcpy(&text, texts + 8 * i, 8);
        vm->AssignStringValue(text, destination + 8 * i, false);
        // The stack's text is given back only after the assignment has read it.
        vm->FreeBlock(text);
      }
      return;
    }
    case OP_POP_VECTOR:
      std::memcpy(CellPointer(cell), PopGroup(thread, kVectorBytes * n), kVectorBytes * n);
      return;
    default:  // OP_POP8
      std::memcpy(ValuesOf(cell, variable), PopGroup(thread, 8 * n), 8 * n);
      return;
  }
}

uint32_t ElementLimit(const Variable* array, const Variable* element) {
  // UINT32_MAX stands for an unknown size, which lets the caller keep its single compare.
  if (array == nullptr || !array->IsStaticArray()) return UINT32_MAX;
  const uint32_t count = array->GetElementCount();
  // An array without declared size (such as an array parameter) is not checked.
  if (count == 0) return UINT32_MAX;
  if (element == nullptr) return count;
  const uint32_t kind = TypeWordKind(element->typeWord);
  // Strings and object references take one 8-byte slot per index, so the element's own dimensions
  // do not matter.
  if (kind == KIND_STRING || kind == KIND_CLASS) return count;
  const uint32_t per_element = element->GetElementCount();
  // An index steps over whole elements: 12 values with 3 per element give a limit of 4, so 3 is
  // the last valid index. A remainder is dropped.
  return per_element > 1 ? count / per_element : count;
}

void RaiseIndexOutOfRange(ScriptContext* vm, int32_t index, uint32_t limit) {
  char text[256];
  if (std::snprintf(text, sizeof(text), "Array index %d out of range (%u elements)", index, limit) <
      0) {
    text[0] = '\0';
  }
  vm->Error(text, 1);
}

void GetElement(ScriptContext* vm, void* array_cell, const Variable* array, void* destination,
                const Variable* destination_variable, uint32_t index) {
  char* elements = static_cast<char*>(CellPointer(array_cell));
  // The destination's declaration decides how the elements are read; without one they are 4-byte
  // values. The index must already have been checked against ElementLimit.
  const uint32_t kind =
      destination_variable != nullptr ? TypeWordKind(destination_variable->typeWord) : KIND_INT;
  if (kind == KIND_STRING) {
    const char* text;
    std::memcpy(&text, elements + 8 * uint64_t{index}, 8);
    vm->AssignString(text, destination_variable, destination,
                     array != nullptr && (array->flags & VAR_ARRAY_ARG) != 0);
    return;
  }
  if (kind == KIND_CLASS) {
    CopyReference(elements + 8 * uint64_t{index}, IsWeakSource(array), destination,
                  destination_variable);
    return;
  }
  const uint32_t size = destination_variable != nullptr ? ValueSizeOf(destination_variable) : 4;
  const uint32_t per_element =
      destination_variable != nullptr ? destination_variable->GetElementCount() : 1;
  // A single 4-byte value is stored in the cell itself. For anything larger the cell holds a
  // pointer to the storage, which is what the copy below writes to.
  if (per_element <= 1 && size == 4) {
    std::memcpy(destination, elements + 4 * uint64_t{index}, 4);
    return;
  }
  const uint64_t bytes = uint64_t{per_element} * size;
  // The offset is computed in 64 bits. With 3 values of 4 bytes per element, index 2 starts at
  // byte 24 and 12 bytes are copied; memmove allows the two ranges to overlap.
  std::memmove(CellPointer(destination), elements + index * bytes, bytes);
}

void SetElement(ScriptContext* vm, void* source, const Variable* source_variable, void* array_cell,
                const Variable* array, uint32_t index) {
  char* elements = static_cast<char*>(CellPointer(array_cell));
  // This mirrors GetElement, but here the source's declaration gives the kind and the element
  // size, while the array's decides how a string or reference is stored.
  const uint32_t kind =
      source_variable != nullptr ? TypeWordKind(source_variable->typeWord) : KIND_INT;
  if (kind == KIND_STRING) {
    vm->AssignString(CellText(source), array, elements + 8 * uint64_t{index},
                     (source_variable->flags & VAR_ARRAY_ARG) != 0);
    return;
  }
  if (kind == KIND_CLASS) {
    CopyReference(source, IsWeakSource(source_variable), elements + 8 * uint64_t{index}, array);
    return;
  }
  const uint32_t size = source_variable != nullptr ? ValueSizeOf(source_variable) : 4;
  const uint32_t per_element = source_variable != nullptr ? source_variable->GetElementCount() : 1;
  if (per_element <= 1 && size == 4) {
    std::memcpy(elements + 4 * uint64_t{index}, source, 4);
    return;
  }
  const uint64_t bytes = uint64_t{per_element} * size;
  std::memmove(elements + index * bytes, CellPointer(source), bytes);
}

void CopyArray(ScriptContext* vm, void* source, const Variable* source_variable, void* destination,
               Variable* destination_variable, bool copy_elements) {
  if (source_variable == nullptr || destination_variable == nullptr) return;
  uint32_t count = destination_variable->GetElementCount();
  // A cell that is the Variable record itself takes over the source's dimensions. Any other cell
  // must already have the same ones, or the copy is refused before anything is written.
  if (destination == destination_variable) {
    // A record resized to the source's dimensions keeps the storage it has: never copy more
    // than that storage was made for.
    const uint32_t capacity = count;
    destination_variable->dim1 = source_variable->dim1;
    destination_variable->dim2 = source_variable->dim2;
    count = destination_variable->GetElementCount();
    // With room for 10 elements and a source of 4, count is 4; with a source of 20 it stays at 10.
    // A capacity of 0 means no size was declared, so the source's count stands.
    if (capacity != 0) count = std::min(count, capacity);
  } else if (destination_variable->dim1 != source_variable->dim1 ||
             destination_variable->dim2 != source_variable->dim2) {
    vm->Error("Attempt to resize instanced array", 1);
    return;
  }
  if (!copy_elements) {
    // Only the pointer is copied, so both cells now refer to the same storage and a write through
    // one shows in the other.
    CellPointer(destination) = CellPointer(source);
    return;
  }
  void* to = CellPointer(destination);
  const void* from = CellPointer(source);
  if (to == nullptr || from == nullptr || to == from) return;
  std::memmove(to, from, uint64_t{ValueSizeOf(destination_variable)} * count);
}

}  // namespace tsr
