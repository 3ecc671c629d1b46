#include "script/callbacks/script_event.h"

#include <cstring>
#include <new>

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

Class* g_declared_event = nullptr;
Class* g_linked_event = nullptr;

void* Entry(ScriptNative native) {
  return reinterpret_cast<void*>(native);
}

// Argument 0 of every native is the event it works on; an object whose native part is no
// ScriptEvent has no set to work on.
ScriptEvent* EventOf(ScriptArgs* args) {
  Instance* instance = GetInstanceArg(args, 0);
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "ScriptEvent") != 0) return nullptr;
  return static_cast<ScriptEvent*>(instance);
}

void AddCallbackNative(ScriptArgs* args, Funct* funct) {
  ScriptEvent* event = EventOf(args);
  if (event == nullptr) return;
  const void* cell = args->values[1];
  const auto* value = IsNullArg(cell) ? nullptr : *static_cast<const FunctionRef* const*>(cell);
  auto* callback = new ScriptCallback;
  callback->Set(value);
  const uint32_t id = event->Add(EventCallback(callback, kNoCallbackKind, kHoldScriptCallback));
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
  if (event->RefCount() > 0) hold = MakeInstanceRef(event);
  SetBoolResult(funct->result, event->Emit(sender, nullptr));
}

}  // namespace

EventClassRegistrator ScriptEventClassRegistrator;

ScriptEventClass::ScriptEventClass(ScriptContext* context, const char* class_name,
                                   uint32_t native_size, Class* base)
    : ManagedClass(context, class_name, native_size, base) {}

Instance* ScriptEventClass::ConstructNative(const NativeConstruct& record) {
  return ::new (record.memory) ScriptEvent(record.type);
}

Class* ScriptEventClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                              uint32_t /*flags*/) {
  return new ScriptEventClass(owner, class_name, sizeof(ScriptEvent), this);
}

EventClassRegistrator::EventClassRegistrator(ScriptRegistrator** list)
    : ClassRegistrator("Event", &g_declared_event, &g_linked_event, ClassLinkForm::kVerify, 1,
                       list) {}

Class* EventClassRegistrator::CreateClass(ScriptContext* context) {
  Class* base = context->root->managedRootClass;
  return new ScriptEventClass(context, class_name(), sizeof(ScriptEvent),
                              base != nullptr ? base : GetManagedRootClass());
}

void EventClassRegistrator::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "AddCallback", Entry(AddCallbackNative), 0, true);
  context->RegisterNativeMethod(type, "Remove", Entry(RemoveNative), 0, true);
  context->RegisterNativeMethod(type, "RemoveByOwner", Entry(RemoveByOwnerNative), 0, true);
  context->RegisterNativeMethod(type, "Emit", Entry(EmitNative), 0, true);
}

Class* GetLinkedEventClass() {
  return g_linked_event;
}

}  // namespace tsr
