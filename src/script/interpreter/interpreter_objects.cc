// Object instructions: OP_NEW creates an instance and runs its constructors in a nested
// activation on the current thread; OP_DELETE leaves every frame running on the instance before
// it goes; OP_RELEASE drops the references an operand holds.

#include <cstdint>
#include <cstring>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/interpreter_ops.h"
#include "script/interpreter/live_temps.h"
#include "script/interpreter/operand_cells.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"
#include "system/containers/generic_array.h"
#include "system/threads/critical_section.h"

namespace tsr {
namespace {

// Instance sizes a real class has; anything else is taken for a stray pointer.
constexpr uint32_t kMinNativeSize = 16;
constexpr uint32_t kMaxNativeSizeSpan = 0x1FFF0;

constexpr uint32_t kMaxConstructorChain = 64;
// References an array release copies on the native stack; longer arrays take a heap copy.
constexpr uint32_t kInlineReleaseCopy = 16;

// OP_NEW's store: a counted destination takes a strong or weak reference and the creation's
// reference goes; any other keeps the creation's reference with the plain pointer.
void StoreNewInstance(void* cell, const Variable* destination, Instance* instance);

Funct* ConstructorWithBody(const Class* given, const Class* chain_class) {
  const uint32_t index = chain_class->constructorIndex;
  if (index == 0 || index > given->functions.Count()) return nullptr;
  Funct* funct = given->functions[index - 1];
  return funct != nullptr && funct->code != nullptr ? funct : nullptr;
}

// One constructor run on the current thread itself: a frame of its own, the arguments passed,
// a nested activation down to the depth before the push.
void RunConstructor(ScriptContext* vm, Funct* constructor, Instance* instance, void* const* cells,
                    Variable* const* variables) {
  ScriptThread* thread = vm->currentThread;
  if (thread == nullptr || (constructor->functFlags & FUNC_SCRIPT) == 0) {
    vm->RunFunction(thread, constructor, instance, nullptr);
    return;
  }
  void* const saved_instance = vm->thisVariable->value.pointer;
  uint64_t* const saved_locals = vm->currentLocals;
  const uint32_t depth = thread->frameCount;
  if (ScriptFrame* frame = vm->PushFrame(thread, constructor, instance)) {
    void* own_cells[kMaxDirectArgSlots];
    Variable* own_variables[kMaxDirectArgSlots];
    const uint32_t count = constructor->paramCount <= kMaxDirectArgSlots ? constructor->paramCount
                                                                         : kMaxDirectArgSlots;
    for (uint32_t i = 0; i < count; ++i) {
      Variable* own = constructor->variables[i];
      own_cells[i] = cells != nullptr && cells[i] != nullptr ? cells[i] : own;
      own_variables[i] = variables != nullptr && variables[i] != nullptr ? variables[i] : own;
    }
    vm->PassArguments(frame, thread, own_cells, own_variables);
    vm->Execute(thread, frame, depth);
  }
  vm->thisVariable->value.pointer = saved_instance;
  vm->currentLocals = saved_locals;
}

}  // namespace

bool IsCountedOperand(const Variable* variable) {
  return Variable::IsManagedRef(variable) && !variable->IsBuiltinVariable();
}

void ScriptContext::CallConstructorsDirect(ScriptContext* caller, Class* type, Instance* instance,
                                           void* const* values, Variable* const* params) {
  (void)caller;
  Class* found[kMaxConstructorChain];
  uint32_t count = 0;
  for (Class* c = type; c != nullptr && count < kMaxConstructorChain; c = c->GetBaseClass()) {
    if (ConstructorWithBody(type, c) != nullptr) found[count++] = c;
  }
  if (count == 0) return;
  ScriptContext* vm = root;
  CriticalSectionGuard guard(vm->lock);
  CurrentScriptVM = vm;
  ManagedInstance* held = type->IsManaged() ? static_cast<ManagedInstance*>(instance) : nullptr;
  if (held != nullptr) AddReference(held);
  // Base first. The given values belong to the nearest constructor, the one they were gathered
  // for; the bases take their own parameter variables.
  for (uint32_t i = count; i-- > 0;) {
    const bool nearest = i == 0;
    RunConstructor(vm, ConstructorWithBody(type, found[i]), instance, nearest ? values : nullptr,
                   nearest ? params : nullptr);
  }
  if (held != nullptr) DropReference(held);
}

Instance* ScriptContext::NewInstanceFromOperands(Class* type, ScriptContext* caller,
                                                 const uint32_t* operand_words) {
  Funct* constructor = nullptr;
  for (const Class* c = type; c != nullptr && constructor == nullptr; c = c->GetBaseClass()) {
    constructor = ConstructorWithBody(type, c);
  }
  void* cells[kMaxDirectArgSlots] = {};
  Variable* variables[kMaxDirectArgSlots] = {};
  const bool with_args =
      constructor != nullptr && constructor->paramCount > 0 && operand_words != nullptr;
  if (with_args) {
    if (constructor->paramCount > kMaxDirectArgSlots) {
      root->Error("Too many constructor arguments", 1);
      return nullptr;
    }
    for (uint32_t i = 0; i < constructor->paramCount; ++i) {
      const OperandEntry& entry = caller->operandTable[operand_words[i]];
      // A member of a null instance (reported) leaves the parameter's own value.
      cells[i] = OperandCell(entry);
      variables[i] = cells[i] != nullptr ? entry.variable : nullptr;
    }
  }
  Instance* instance = type->AllocateInstance(nullptr, 0);
  if (ManagedInstance* managed = AsManagedInstance(instance)) AddReference(managed);
  if (constructor != nullptr) {
    root->CallConstructorsDirect(caller, type, instance, with_args ? cells : nullptr,
                                 with_args ? variables : nullptr);
  }
  return instance;
}

void NewInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                    const uint32_t* ip) {
  const OperandEntry& destination = context->operandTable[ip[4]];
  void* cell = OperandCell(destination);
  if (cell == nullptr) return;
  const uint32_t live_temps = ip[6];
  const uint32_t saved_at = thread->stackUsed;
  if (live_temps != 0) SaveLiveTemps(vm, thread, live_temps);

  ScriptContext* type_context;
  std::memcpy(&type_context, ip + 2, sizeof(type_context));
  const uint32_t type_index = ip[0] >> 13;
  Instance* instance = nullptr;
  if (type_context != nullptr && type_index < type_context->types.Count()) {
    VarType* type = type_context->types[type_index];
    if (type != nullptr && type->GetKind() == KIND_CLASS) {
      instance = type_context->NewInstanceFromOperands(static_cast<Class*>(type), context, ip + 8);
    }
  }

  // The constructors may have moved the temporaries' storage: resolve the cell again. The
  // temporaries come back after the store, which can run a destructor (of the destination's old
  // object, or of a new one only a weak destination names) that uses them too.
  cell = OperandCell(destination);
  if (cell != nullptr) StoreNewInstance(cell, destination.variable, instance);
  if (live_temps != 0) RestoreLiveTemps(vm, thread, saved_at, live_temps);
  thread->stackUsed = saved_at;
}

namespace {

void StoreNewInstance(void* cell, const Variable* destination, Instance* instance) {
  if (IsCountedOperand(destination)) {
    // A weak destination takes the tracker: the creation's reference then goes, and the object
    // lives on only when its constructors gave it another holder.
    if ((destination->flags & VAR_STRONG) != 0) {
      AssignStrongRef(cell, instance);
    } else {
      AssignWeakRef(cell, instance);
    }
    if (ManagedInstance* managed = AsManagedInstance(instance)) ReleaseReference(managed);
  } else {
    CellPointer(cell) = instance;
  }
}

}  // namespace

DeleteOutcome DeleteInstruction(ScriptContext* vm, ScriptThread* thread, uint32_t stop_depth,
                                const uint32_t* ip, void* cell, const Variable* variable) {
  const int32_t counted = static_cast<int32_t>(ip[0]) >> 13;
  Instance* victim = nullptr;
  if (counted != 0) {
    if (variable != nullptr && (variable->flags & VAR_STRONG) != 0) {
      ManagedInstance* object = StrongCellObject(cell);
      if (object != nullptr && object->RefCount() != 1) victim = object;
      AssignStrongRef(cell, nullptr);
    } else {
      victim = GetTrackedInstance(static_cast<const WeakPtrTracker*>(CellPointer(cell)));
      AssignWeakRef(cell, nullptr);
    }
  } else {
    victim = static_cast<Instance*>(CellPointer(cell));
    CellPointer(cell) = nullptr;
  }
  // The counted cells are null already; releasing the last count ran the object's destructor,
  // which may have stored into the cell since, and what it stored stays.
  if (victim == nullptr) return DeleteOutcome::kNext;

  const Class* type = victim->GetClass();
  if (type == nullptr || type->nativeSize - kMinNativeSize > kMaxNativeSizeSpan) {
    vm->Error("Suspicious instance size upon delete.\nProbably not valid pointer!", 1);
    return DeleteOutcome::kNext;
  }

  ScriptFrame* frame = thread->TopFrame();
  frame->instructionPointer = ip + 2;
  // The frames running on the instance hold counts on it: leaving them could delete it before
  // its explicit delete, so it is held across, and the hold ends without the last-reference
  // action (the delete decides).
  ManagedInstance* held = AsManagedInstance(victim);
  if (held != nullptr) AddReference(held);
  DeleteOutcome outcome = DeleteOutcome::kResume;
  while (thread->frameCount > 0 && thread->TopFrame()->instance == victim) {
    frame = vm->LeaveFrame(thread);
    if (thread->frameCount <= stop_depth) {
      outcome = DeleteOutcome::kReturn;
      break;
    }
    frame->instructionPointer += InstructionLength(*frame->instructionPointer) / 4;
  }
  if (held != nullptr) DropReference(held);
  victim->DeleteObject();
  return outcome;
}

void ReleaseInstruction(void* cell, const Variable* variable, int32_t count) {
  if (variable == nullptr) return;
  if ((variable->flags & VAR_STRONG) != 0 || (variable->flags & VAR_UNTRACKED) == 0) {
    const bool strong = (variable->flags & VAR_STRONG) != 0;
    if (count < 0) return;
    auto release = [strong](void* reference) {
      if (strong) {
        AssignStrongRef(reference, nullptr);
      } else {
        AssignWeakRef(reference, nullptr);
      }
    };
    if (count == 0) {
      release(cell);
      return;
    }
    char* references = static_cast<char*>(CellPointer(cell));
    if (references == nullptr) return;
    // A release can delete the object the references live in (one of them held its last
    // reference): every slot is emptied first, and the references go from a copy.
    void* inline_copy[kInlineReleaseCopy];
    GenericArray<void*> heap_copy;
    const bool on_heap = count > static_cast<int32_t>(kInlineReleaseCopy);
    if (on_heap) heap_copy.Reserve(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      void* slot = references + 8 * i;
      if (on_heap) {
        heap_copy.Push(CellPointer(slot));
      } else {
        inline_copy[i] = CellPointer(slot);
      }
      CellPointer(slot) = nullptr;
    }
    void** taken = on_heap ? heap_copy.Data() : inline_copy;
    for (int32_t i = 0; i < count; ++i) release(&taken[i]);
    return;
  }
  // Untracked: one count of the object dropped directly; the cell keeps its pointer.
  if (ManagedInstance* object = AsManagedInstance(static_cast<Instance*>(CellPointer(cell)))) {
    ReleaseReference(object);
  }
}

}  // namespace tsr
