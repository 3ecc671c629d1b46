#pragma once
// InstanceHold: keeps a script object alive while code that walks or fills it calls something
// that can run script (a constructor, a destructor, an element's release), which may drop every
// other reference to it.
//
// A counted object is held by one count of its own, released at the end: when script dropped
// every other count meanwhile, the object goes then, after the walk. An object that nothing
// counts yet (just made, or reached only through weak and plain references) belongs to whoever
// is filling it, so its hold ends without the last-reference action. Plain (unmanaged)
// instances have no count and are not held.
//
//   InstanceHold hold(object);
//   ReadMembers(object);   // may run destructors that release `object`
//   StoreObject(cell, object);

#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "system/core/ref_count.h"

namespace tsr {

class InstanceHold {
 public:
  explicit InstanceHold(Instance* instance) {
    Class* type = instance != nullptr ? instance->GetClass() : nullptr;
    if (type == nullptr || !type->IsManaged()) return;
    held_ = static_cast<ManagedInstance*>(instance);
    was_counted_ = held_->RefCount() > 0;
    AddReference(static_cast<WeakPtrBase*>(held_));
  }
  ~InstanceHold() {
    if (held_ == nullptr) return;
    if (was_counted_) {
      ReleaseReference(static_cast<WeakPtrBase*>(held_));
    } else {
      DropReference(static_cast<WeakPtrBase*>(held_));
    }
  }
  InstanceHold(const InstanceHold&) = delete;
  InstanceHold& operator=(const InstanceHold&) = delete;

 private:
  ManagedInstance* held_ = nullptr;
  bool was_counted_ = false;
};

}  // namespace tsr
