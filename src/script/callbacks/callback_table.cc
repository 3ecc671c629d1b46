/*
 * Keeps one CallbackSet per 64-bit event id and passes adding, emitting and removing on to the set
 * of that id. Adding makes the set on first use; emitting and removing only look it up, so an
 * unknown id leaves the map unchanged. A callback id is looked up only in the set of the event id
 * given with it.
 */
#include "script/callbacks/callback_table.h"

#include <utility>

#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "script/callbacks/callback_registry.h"
#include "script/callbacks/script_callback.h"
#include "system/core/base_item.h"

namespace tsr {

uint32_t CallbackTable::AddCallback(uint64_t event_id, const FunctionRef* value) {
  auto* callback = new ScriptCallback;
  // A value that cannot be bound leaves the record empty, but it is still added and takes an id.
  callback->Set(value);
  return Add(event_id, EventCallback(callback, kNoCallbackKind, kHoldScriptCallback));
}

uint32_t CallbackTable::Add(uint64_t event_id, EventCallback&& holder) {
  return FindOrAdd(event_id)->Add(std::move(holder));
}

void CallbackTable::AddCallbacksFromSource(uint64_t event_id, BaseContainer* const* objects,
                                           uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    RefPtr<BaseContainer> object(objects[i]);
    BaseContainer* source = ItemCast<BaseSource>(object.Get());
    EventCallback holder;
    CallbackRegistry::BuildCallback(source, &holder);
    Add(event_id, std::move(holder));
  }
}

bool CallbackTable::Emit(uint64_t event_id, Instance* instance, BaseItem* arguments) {
  // Found again after every call: a callback that adds under another event may grow the table,
  // which moves the sets.
  return CallbackSet::EmitResolved([this, event_id] { return sets_.Get(event_id); }, instance,
                                   arguments);
}

bool CallbackTable::EmitFor(Instance* instance, BaseItem* event) {
  if (event == nullptr) return false;
  return Emit(event->GetTypeKey(), instance, event);
}

bool CallbackTable::RemoveCallback(uint64_t event_id, uint32_t id) {
  CallbackSet* set = sets_.Get(event_id);
  return set != nullptr && set->Remove(id);
}

bool CallbackTable::RemoveByOwner(uint64_t event_id, Instance* instance) {
  CallbackSet* set = sets_.Get(event_id);
  return set != nullptr && set->RemoveByOwner(instance);
}

CallbackSet* CallbackTable::FindOrAdd(uint64_t event_id) {
  if (CallbackSet* set = sets_.Get(event_id)) return set;
  sets_.Insert(event_id, CallbackSet());
  // Looked up again because the map holds a set moved from the temporary; the pointer is good only
  // until the table next grows.
  return sets_.Get(event_id);
}

}  // namespace tsr
