/*
 * Keeps one event's holders sorted by id while callbacks may edit the set in mid-emission. Emit
 * hands the loop to EmitResolved with a resolver that returns this set. Both removal methods go
 * through RemoveItemAt, which parks holders in removed_ while emitting_ is nonzero, and
 * EndEmission releases them.
 */
#include "script/callbacks/callback_set.h"

#include <utility>

#include "reflection/containers/base_container.h"
#include "reflection/containers/base_source.h"
#include "script/callbacks/callback_registry.h"
#include "script/callbacks/script_callback.h"
#include "script/instances/instance.h"
#include "script/values/value_cells.h"

namespace tsr {
namespace {

bool IsOwnedBy(const EventCallback& holder, Instance* instance) {
  if (NativeEventHandler* handler = holder.GetNativeHandler()) return handler->IsOwnedBy(instance);
  if (ScriptCallback* callback = holder.GetScriptCallback()) {
    return callback->GetBoundObject() == instance;
  }
  // A holder with neither handler nor callback has no owner, so RemoveByOwner leaves it in place.
  return false;
}

}  // namespace

uint32_t CallbackSet::Add(EventCallback&& holder, uint32_t id) {
  if (IsEmpty()) {
    ++generation_;
  } else {
    // The passed id counts only for an empty set: after ids 3 and 7, passing 5 gives 8.
    id = (*this)[Count() - 1].first + 1;
  }
  EventCallback local(std::move(holder));
  const uint32_t position = InsertPosition(id);
  // Possible only once ids wrap: after 4294967295 comes 0, which may still be present.
  if (position < Count() && (*this)[position].first == id) return id;  // `local` is released
  InsertAt(position, Item{id, std::move(local)});
  return id;
}

bool CallbackSet::Remove(uint32_t id) {
  const uint32_t position = Find(id);
  if (position == kNotFound) return false;
  RemoveItemAt(position);
  return true;
}

bool CallbackSet::RemoveByOwner(Instance* instance) {
  if (instance == nullptr) return false;
  bool removed = false;
  for (uint32_t i = Count(); i > 0;) {
    --i;
    // A handler's IsOwnedBy may change the set: positions are checked and ids found again.
    if (i >= Count()) {
      // With i at 4 and three items left, the walk resumes at position 2.
      i = Count();
      continue;
    }
    const uint32_t id = (*this)[i].first;
    if (!IsOwnedBy((*this)[i].second, instance)) continue;
    const uint32_t position = Find(id);
    if (position == kNotFound) continue;
    RemoveItemAt(position);
    removed = true;
  }
  return removed;
}

bool CallbackSet::Emit(Instance* instance, BaseItem* arguments) {
  return EmitResolved([this] { return this; }, instance, arguments);
}

void CallbackSet::AddCallbacksFromSource(BaseContainer* const* objects, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    RefPtr<BaseContainer> object(objects[i]);
    BaseContainer* source = ItemCast<BaseSource>(object.Get());
    EventCallback holder;
    // A failed build is not skipped: its empty holder is added and takes an id too.
    CallbackRegistry::BuildCallback(source, &holder);
    Add(std::move(holder));
  }
}

RefPtr<ManagedInstance> CallbackSet::HoldInstance(Instance* instance) {
  ManagedInstance* managed = AsManagedInstance(instance);
  if (managed == nullptr || managed->RefCount() == 0) return nullptr;
  return RefPtr<ManagedInstance>(managed);
}

void CallbackSet::RemoveItemAt(uint32_t position) {
  if (emitting_ != 0) removed_.Push(std::move((*this)[position].second));
  RemoveAt(position);
}

void CallbackSet::EndEmission() {
  // A nested emission only lowers the count, say from 2 to 1, and keeps the parked holders.
  if (emitting_ > 0 && --emitting_ == 0) removed_.Clear();
}

}  // namespace tsr
