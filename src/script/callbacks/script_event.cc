/*
 * Lets scripts use the callback set inside an Event object. Each native finds the event in
 * argument 0, reads its operand from argument 1, calls the matching CallbackSet operation and
 * writes the answer to the function's result variable. The table of natives is handed to the
 * registrator that declares the class.
 */
#include "script/callbacks/script_event.h"

#include <cstring>

#include "script/callbacks/script_callback.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

// Argument 0 of every native is the event it works on; an object whose native part is no
// ScriptEvent has no set to work on.
ScriptEvent* EventOf(ScriptArgs* args) {
  Instance* instance = GetInstanceArg(args, 0);
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  // The downcast below is valid only for a real ScriptEvent, so the native type name is compared
  // first.
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "ScriptEvent") != 0) return nullptr;
  return static_cast<ScriptEvent*>(instance);
}

void AddCallbackNative(ScriptArgs* args, Funct* funct) {
  ScriptEvent* event = EventOf(args);
  if (event == nullptr) return;
  const void* cell = args->values[1];
  // The cell holds a pointer to the FunctionRef. A null argument becomes a null value, which makes
  // an empty callback that still gets an id.
  const auto* value = IsNullArg(cell) ? nullptr : *static_cast<const FunctionRef* const*>(cell);
  auto* callback = new ScriptCallback;
  callback->Set(value);
  const uint32_t id = event->Add(EventCallback(callback, kNoCallbackKind, kHoldScriptCallback));
  // Remove reads the same 32 bits back as unsigned, so an id above 2147483647 shows as negative in
  // script yet still matches.
  SetIntResult(funct->result, static_cast<int32_t>(id));
}

void RemoveNative(ScriptArgs* args, Funct* funct) {
  ScriptEvent* event = EventOf(args);
  const void* cell = args->values[1];
  SetBoolResult(funct->result, event != nullptr && !IsNullArg(cell) &&
                                   event->Remove(*static_cast<const uint32_t*>(cell)));
}

void RemoveByOwnerNative(ScriptArgs* args, Funct* funct) {
  ScriptEvent* event = EventOf(args);
  Instance* owner = GetInstanceArg(args, 1);
  SetBoolResult(funct->result, event != nullptr && event->RemoveByOwner(owner));
}

void EmitNative(ScriptArgs* args, Funct* funct) {
  ScriptEvent* event = EventOf(args);
  if (event == nullptr) {
    SetBoolResult(funct->result, false);
    return;
  }
  Instance* sender = GetInstanceArg(args, 1);
  // A callback may drop the script's last reference to the event being emitted.
  RefPtr<ManagedInstance> hold;
  // Holding an uncounted event would raise its count to 1 and then drop it to 0, ending an object
  // that its native owner still keeps.
  if (event->RefCount() > 0) hold = MakeInstanceRef(event);
  SetBoolResult(funct->result, event->Emit(sender, nullptr));
}

const ClassNative kNatives[] = {
    StaticNative("AddCallback", AddCallbackNative),
    StaticNative("Remove", RemoveNative),
    StaticNative("RemoveByOwner", RemoveByOwnerNative),
    StaticNative("Emit", EmitNative),
};

}  // namespace

EventClassRegistrator ScriptEventClassRegistrator("Event", kNatives);

Class* GetLinkedEventClass() {
  return ScriptEventClassRegistrator.linked_class();
}

}  // namespace tsr
