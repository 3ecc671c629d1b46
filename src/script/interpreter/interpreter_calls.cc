// The call instructions: script calls continue in the same loop, natives are called through
// their ScriptArgs or plain C entries, and thread calls run a nested activation on a thread of
// their own. Argument cells live in fixed arrays on the native stack: a call allocates nothing.

#include <cstdio>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/interpreter/interpreter_ops.h"
#include "script/interpreter/live_temps.h"
#include "script/interpreter/operand_cells.h"
#include "script/interpreter/operand_resolution.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_cells.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

constexpr const char* kNullInstance = "NULL pointer to instance";

// Scratch space for one call. The arrays start uninitialised, so their contents count only after
// GatherArguments has returned true.
struct Arguments {
  void* cells[kMaxDirectArgSlots];
  Variable* variables[kMaxDirectArgSlots];
};

// The instance slot of a call: none, the operand's cell, or (weak instance operand) a temporary
// cell holding the tracked instance. False when the operand is a member of a null instance
// (already reported): the call does not start.
bool ResolveInstanceSlot(ScriptContext* context, const CallSiteEntry& site, uint32_t word,
                         void** temporary, void** slot) {
  *slot = nullptr;
  // instanceOperand is one-based so that 0 can mean "no instance": 3 selects operandTable[2]. A
  // call without an instance still succeeds, with a null slot.
  if (site.instanceOperand == 0) return true;
  void* cell = OperandCell(context->operandTable[site.instanceOperand - 1]);
  if (cell == nullptr) return false;
  // A weak operand's cell points to a tracker, not to the instance. The tracked pointer goes into
  // storage owned by the caller, because the slot returned here points at it and is read after
  // this function has returned.
  if ((word & kWeakInstanceBit) != 0) {
    *temporary = GetTrackedInstance(static_cast<const WeakPtrTracker*>(CellPointer(cell)));
    cell = temporary;
  }
  *slot = cell;
  return true;
}

const CallSiteEntry& SiteOf(const ScriptContext* context, uint32_t word) {
  return context->callSiteTable[CallSiteIndex(word)];
}

// functions[functionIndex - 1] of the site's class, else of its context; null when absent.
Funct* StaticCallee(const CallSiteEntry& site) {
  const GenericArray<Funct*>& table =
      site.type != nullptr ? site.type->functions : site.context->functions;
  // A functionIndex of 0 wraps to 4294967295 and fails the bounds test below, so "no function"
  // needs no test of its own.
  const uint32_t index = uint32_t{site.functionIndex} - 1u;
  return index < table.Count() ? table[index] : nullptr;
}

// Reads the result variable held by the callee itself, so it must run after the native has
// returned. Results not flagged VAR_NOT_NULL may be null without an error.
void CheckNotNullResult(ScriptContext* vm, const Funct* callee) {
  const Variable* result = callee->result;
  if (result != nullptr && (result->flags & VAR_NOT_NULL) != 0 &&
      result->value.pointer == nullptr) {
    vm->Error(kNullInstance, 1);
  }
}

void RaiseFormatted(ScriptContext* vm, uint32_t code, const char* format, const char* a,
                    const char* b = "", const char* c = "", const char* d = "") {
  // Longer text is cut to 255 characters and still terminated; only a negative return leaves the
  // buffer unusable. Formats with fewer than four %s ignore the surplus arguments.
  char text[256];
  if (std::snprintf(text, sizeof(text), format, a, b, c, d) < 0) text[0] = '\0';
  vm->Error(text, code);
}

// Passing a null pointer for %s is undefined, so names go through here before formatting.
const char* NameOf(const char* name) {
  return name != nullptr ? name : "";
}

}  // namespace

// Sets up the callee's frame and returns it without running it; null means the call did not start.
// Here ip[0] is the call word, ip[1] the live temporaries, and the argument operands start at
// ip[2]. The native and thread calls have no live-temporaries word, so their operands start at
// ip[1].
ScriptFrame* BeginScriptCall(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                             const uint32_t* ip) {
  const CallSiteEntry& site = SiteOf(context, ip[0]);
  void* temporary = nullptr;
  void* slot = nullptr;
  if (!ResolveInstanceSlot(context, site, ip[0], &temporary, &slot)) return nullptr;
  ScriptFrame* callee =
      vm->PrepareMethodCall(site.context, thread, slot, site.type, site.functionIndex);
  if (callee == nullptr) return nullptr;
  Arguments args;
  // The function is known only from the prepared frame, so arguments are gathered after it exists.
  // A failure must therefore pop that frame before returning.
  if (!GatherArguments(context, callee->function, ip + 2, args.cells, args.variables)) {
    vm->PopFrame(thread, callee);
    return nullptr;
  }
  vm->PassArguments(callee, thread, args.cells, args.variables);
  callee->liveTemps = ip[1];
  if (ip[1] != 0) SaveLiveTemps(vm, thread, ip[1]);
  // Switched last, so the arguments are gathered before the callee's instance is put in
  // thisVariable. A callee without an instance leaves the variable alone.
  if (callee->instance != nullptr) vm->thisVariable->value.pointer = callee->instance;
  return callee;
}

void CallNativeInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                           const uint32_t* ip) {
  const CallSiteEntry& site = SiteOf(context, ip[0]);
  Arguments args;
  // A static call gets no frame, so nothing has to be left or popped on its early returns.
  if ((ip[0] & kStaticCallBit) != 0) {
    Funct* callee = StaticCallee(site);
    if (callee == nullptr || callee->code == nullptr) return;
    if (!GatherArguments(context, callee, ip + 1, args.cells, args.variables)) return;
    // The native may come back with another instance in thisVariable; the caller's value is put
    // back before its script continues.
    void* const saved_instance = vm->thisVariable->value.pointer;
    ScriptArgs script_args{args.cells, args.variables};
    reinterpret_cast<ScriptNative>(callee->code)(&script_args, callee);
    if (vm->thisVariable->value.pointer != saved_instance) {
      vm->thisVariable->value.pointer = saved_instance;
    }
    CheckNotNullResult(vm, callee);
    return;
  }
  void* temporary = nullptr;
  void* slot = nullptr;
  if (!ResolveInstanceSlot(context, site, ip[0], &temporary, &slot)) return;
  ScriptFrame* frame =
      vm->PrepareMethodCall(site.context, thread, slot, nullptr, site.functionIndex);
  if (frame == nullptr) return;
  Funct* callee = frame->function;
  if (GatherArguments(context, callee, ip + 1, args.cells, args.variables)) {
    vm->PassArguments(frame, thread, args.cells, args.variables);
    // Without an instance the native is skipped, but the frame is still left below.
    if (frame->instance != nullptr) {
      ScriptArgs script_args{args.cells, args.variables};
      reinterpret_cast<ScriptMethodNative>(callee->code)(frame->instance, &script_args, callee);
      CheckNotNullResult(vm, callee);
    }
  }
  // Reached on each path once the frame exists, including when gathering the arguments failed.
  vm->LeaveFrame(thread);
}

void CallNativeDirectInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                                 ScriptFrame* frame, const uint32_t* ip) {
  vm->CallNativeFunction(context, thread, frame, StaticCallee(SiteOf(context, ip[0])), nullptr,
                         ip + 1);
}

void CallMethodDirectInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                                 ScriptFrame* frame, const uint32_t* ip) {
  const CallSiteEntry& site = SiteOf(context, ip[0]);
  const uint32_t index = uint32_t{site.functionIndex} - 1u;
  void* temporary = nullptr;
  void* slot = nullptr;
  if (!ResolveInstanceSlot(context, site, ip[0], &temporary, &slot)) return;
  // A call with no instance operand and a cell holding null both end up as a null instance here.
  auto* instance = slot != nullptr ? static_cast<Instance*>(CellPointer(slot)) : nullptr;
  if (instance == nullptr) {
    const Variable* variable = site.instanceOperand != 0
                                   ? context->operandTable[site.instanceOperand - 1].variable
                                   : nullptr;
    // With no instance there is no run-time class to ask, so the variable's declared class
    // supplies the method name for the error.
    const VarType* declared = variable != nullptr && variable->GetTypeKind() == KIND_CLASS
                                  ? variable->GetType()
                                  : nullptr;
    if (declared == nullptr || index >= declared->functions.Count()) {
      vm->Error(kNullInstance, 2);
      return;
    }
    Funct* method = declared->functions[index];
    // The method will not run to write a result, so one left by an earlier call must not be taken
    // for this call's.
    if (method != nullptr) method->ClearResult();
    // For a variable "pet" declared as Dog and a method Bark, the text is "NULL pointer to
    // instance. Variable 'pet' during call 'Dog.Bark'".
    RaiseFormatted(vm, 1, "%s. Variable '%s' during call '%s.%s'", kNullInstance,
                   NameOf(variable->name), NameOf(declared->name),
                   method != nullptr ? NameOf(method->name) : "");
    return;
  }
  const Class* type = instance->GetClass();
  if (type == nullptr || index >= type->functions.Count()) {
    RaiseFormatted(vm, 1, "Calling nonexistent function on class '%s'",
                   type != nullptr ? NameOf(type->name) : "");
    return;
  }
  // The lookup uses the instance's own class, not the declared one, so a derived class's entry at
  // the same index is the one called.
  Funct* method = type->functions[index];
  if (method == nullptr) {
    vm->Error("Function not linked", 1);
    return;
  }
  if (method->code == nullptr) {
    RaiseFormatted(vm, 1, "Function '%s' not linked", NameOf(method->name));
    return;
  }
  Arguments args;
  if (!GatherArguments(context, method, ip + 1, args.cells, args.variables)) return;
  // No frame holds the object of a direct call, and a native that runs script may see the script
  // drop the last reference to it. An object nobody counts is its native owner's.
  RefPtr<ManagedInstance> hold;
  if (ManagedInstance* managed = AsManagedInstance(instance);
      managed != nullptr && managed->RefCount() > 0) {
    // The reference lasts until this function returns, and so covers the whole native call. Taking
    // one on an object with a count of 0 would bring the count back to 0 on release, as if its
    // last user had gone.
    hold = RefPtr<ManagedInstance>(managed);
  }
  vm->CallNative(context, thread, frame, method, instance, args.cells);
}

void CallThreadInstruction(ScriptContext* vm, ScriptContext* context, ScriptThread* thread,
                           ScriptFrame* frame, const uint32_t* ip) {
  const CallSiteEntry& site = SiteOf(context, ip[0]);
  void* temporary = nullptr;
  void* slot = nullptr;
  if (!ResolveInstanceSlot(context, site, ip[0], &temporary, &slot)) return;
  // Tested before a thread is acquired, so a refusal has nothing to undo. After the acquire, each
  // path must reach EndThread.
  if (!vm->CheckThreadNesting()) return;
  ScriptThread* started = vm->AcquireThread(site.context, ThreadStartOptions{1, thread->userTag});
  void* const saved_instance = vm->thisVariable->value.pointer;
  Instance* instance = nullptr;
  if (ScriptFrame* callee =
          vm->PrepareMethodCall(site.context, started, slot, site.type, site.functionIndex)) {
    // Copied out now because the frame may be gone after Execute, while OnThreadSuspended below
    // still needs the instance.
    instance = callee->instance;
    Arguments args;
    if (GatherArguments(context, callee->function, ip + 1, args.cells, args.variables)) {
      vm->PassArguments(callee, started, args.cells, args.variables);
      vm->Execute(started, callee, 0);
    } else {
      // The frame would otherwise keep its count on the instance in the ended record.
      vm->PopFrame(started, callee);
    }
  }
  // A false return means the thread is suspended rather than finished, so it is handed over
  // together with its instance, which is null if no frame was prepared or the callee has none.
  if (!vm->EndThread()) vm->OnThreadSuspended(instance, started);
  vm->thisVariable->value.pointer = saved_instance;
  // The nested run left the root's locals at the new thread's; this activation's operands
  // resolve through them.
  vm->currentLocals = frame->locals;
}

}  // namespace tsr
