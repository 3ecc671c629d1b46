#pragma once
// The VM's view of the entity events the engine delivers. The entity runtime sits above the VM,
// so it hands every delivered event item to the observer of the main VM through this interface;
// what the observer does with them is the VM's business. The default does nothing.
//
//   class Trace : public EntityEventObserver {
//     void OnEntityEvent(Event& event) override { ... }
//   };
//   MainScriptVM->entityEventObserver = &trace;

namespace tsr {

class Event;

class EntityEventObserver {
 public:
  virtual ~EntityEventObserver() = default;
  // `event` lives only for the call (it is made on the stack of the delivery).
  virtual void OnEntityEvent(Event& event) {}
};

// The observer every context starts with: it does nothing.
EntityEventObserver* GetDefaultEntityEventObserver();

// True when a main VM with an observer exists: delivery paths without an event item make one
// only then.
bool HasEntityEventObserver();

// Hands a delivered event to MainScriptVM's observer; nothing without a main VM or observer.
void NotifyEntityEventObserver(Event& event);

}  // namespace tsr
