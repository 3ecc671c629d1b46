#pragma once
// CallbackSet: the callbacks of one event, numbered by 32-bit ids in the order they were added
// and kept sorted by id. The set owns its holders. Emitting calls them in id order until one
// handles the event.
//
// Callbacks may change the set they are emitted from: one added meanwhile waits for the next
// emission, one removed meanwhile is not called, and what a removed holder owns stays alive
// until the outermost emission of the set is over (the callback being run may be that one).

#include <cstdint>

#include "script/callbacks/event_callback.h"
#include "script/instances/instance.h"
#include "system/containers/generic_array.h"
#include "system/containers/generic_set.h"
#include "system/core/ref_count.h"

namespace tsr {

class BaseItem;
class BaseContainer;
class CallbackSet;

class CallbackSetBase {
 public:
  virtual ~CallbackSetBase() = default;
  virtual CallbackSet* GetCallbackSet() = 0;
};

class CallbackSet : public CallbackSetBase, private GenericSet<uint32_t, EventCallback> {
  using Items = GenericSet<uint32_t, EventCallback>;

 public:
  using Items::Count;
  using Items::Find;
  using Items::IsEmpty;
  using Items::kNotFound;
  using Items::operator[];

  CallbackSet() = default;
  CallbackSet(CallbackSet&&) noexcept = default;
  CallbackSet& operator=(CallbackSet&&) noexcept = default;

  CallbackSet* GetCallbackSet() override { return this; }

  // Moves the holder in (the caller's is left empty). Its id is the last item's id + 1, or the
  // id it carries when the set is empty; when that id is taken the holder is released.
  uint32_t Add(EventCallback&& holder, uint32_t id = 0);
  // False when no item has the id.
  bool Remove(uint32_t id);
  // Removes the script callbacks bound to the instance and the native handlers that say they
  // belong to it; true when any went.
  bool RemoveByOwner(Instance* instance);
  // Calls the items present at the start in id order; true as soon as one handles the event.
  bool Emit(Instance* instance, BaseItem* arguments);
  // Adds one argument-block holder per configuration object, built or not.
  void AddCallbacksFromSource(BaseContainer* const* objects, uint32_t count);

  // The emission loop over a set that `resolve` finds again after every call: a set kept in a
  // table may move while its callbacks run.
  template <typename Resolve>
  static bool EmitResolved(Resolve resolve, Instance* instance, BaseItem* arguments);

 private:
  // A counted hold on the instance an emission hands every callback: one of them may drop the
  // script's last reference to it. Null for an instance nobody counts (its native owner's).
  static RefPtr<ManagedInstance> HoldInstance(Instance* instance);
  // Drops the item at the position; while emitting, its holder is kept until the end.
  void RemoveItemAt(uint32_t position);
  void EndEmission();

  // Holders removed while an emission runs.
  GenericArray<EventCallback> removed_;
  uint32_t emitting_ = 0;
  // Counts the times the set restarted numbering from empty: an emission stops when it changes,
  // as every item it started with is gone and the ones it finds now are new.
  uint32_t generation_ = 0;
};

template <typename Resolve>
bool CallbackSet::EmitResolved(Resolve resolve, Instance* instance, BaseItem* arguments) {
  CallbackSet* set = resolve();
  if (set == nullptr || set->IsEmpty()) return false;
  const RefPtr<ManagedInstance> instance_hold = HoldInstance(instance);
  const uint32_t count = set->Count();
  const uint32_t last_id = (*set)[count - 1].first;
  const uint32_t generation = set->generation_;
  uint32_t next_id = (*set)[0].first;
  bool handled = false;
  ++set->emitting_;
  // By id rather than by position: removals shift positions, and the ids of added items are
  // above last_id.
  for (uint32_t done = 0; done < count; ++done) {
    const uint32_t position = set->InsertPosition(next_id);
    if (position >= set->Count()) break;
    const uint32_t id = (*set)[position].first;
    if (id > last_id) break;
    handled = (*set)[position].second.Invoke(instance, arguments);
    set = resolve();
    if (handled || set == nullptr || set->generation_ != generation || id == last_id) break;
    next_id = id + 1;
  }
  if (set != nullptr) set->EndEmission();
  return handled;
}

}  // namespace tsr
