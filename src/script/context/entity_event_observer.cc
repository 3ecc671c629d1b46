/*
 * Routes entity events to the observer of the main VM, whichever VM is current; the default
 * observer is a function-local static, so contexts may share its pointer but must not delete it.
 */
#include "script/context/entity_event_observer.h"

#include "script/context/script_context.h"

namespace tsr {

EntityEventObserver* GetDefaultEntityEventObserver() {
  // Stateless: one object serves every context.
  static EntityEventObserver observer;
  return &observer;
}

bool HasEntityEventObserver() {
  ScriptContext* vm = MainScriptVM.Get();
  return vm != nullptr && vm->entityEventObserver != nullptr;
}

void NotifyEntityEventObserver(Event& event) {
  ScriptContext* vm = MainScriptVM.Get();
  if (vm == nullptr || vm->entityEventObserver == nullptr) return;
  vm->entityEventObserver->OnEntityEvent(event);
}

}  // namespace tsr
