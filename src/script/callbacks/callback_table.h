#pragma once
// CallbackTable: the callback sets of many events, keyed by 64-bit event ids (an engine event's
// type key, or an id the owner chooses). Widget code keeps one per widget.
//
//   CallbackTable table;
//   uint32_t id = table.AddCallback(kOnClick, function_value);
//   table.Emit(kOnClick, widget_instance, nullptr);
//   table.RemoveCallback(kOnClick, id);

#include <cstdint>

#include "script/callbacks/callback_set.h"
#include "system/containers/hash_map.h"

namespace tsr {

class BaseItem;
class BaseContainer;
struct FunctionRef;

class CallbackTable {
 public:
  // A script callback made from the function value, added under the event id; returns its id.
  uint32_t AddCallback(uint64_t event_id, const FunctionRef* value);
  // Adds the holder under the event id (the event's set is made when missing).
  uint32_t Add(uint64_t event_id, EventCallback&& holder);
  void AddCallbacksFromSource(uint64_t event_id, BaseContainer* const* objects, uint32_t count);
  // False when the event has no callbacks.
  bool Emit(uint64_t event_id, Instance* instance, BaseItem* arguments);
  // Emits under the event object's type key with the event as the arguments.
  bool EmitFor(Instance* instance, BaseItem* event);
  bool RemoveCallback(uint64_t event_id, uint32_t id);
  bool RemoveByOwner(uint64_t event_id, Instance* instance);

  // The event's set, or null.
  CallbackSet* Find(uint64_t event_id) { return sets_.Get(event_id); }

 private:
  CallbackSet* FindOrAdd(uint64_t event_id);

  HashMap<uint64_t, CallbackSet> sets_;
};

}  // namespace tsr
