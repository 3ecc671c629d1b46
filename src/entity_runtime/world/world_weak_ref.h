#pragma once
// WorldWeakRef: a counted handle on a world that reads null once the world is gone, for
// observers (a widget showing one of its cameras) that must not keep the world alive and must not
// read it after its end.
//
//   RefPtr<WorldWeakRef> seen(world.GetWeakRef());
//   if (WorldBookkeeping* world = seen->Get()) ...

#include "system/core/ref_count.h"

namespace tsr {

class WorldBookkeeping;

class WorldWeakRef final : public RefCountObject {
 public:
  explicit WorldWeakRef(WorldBookkeeping* world) : world_(world) {}

  // The world, or null after it was destroyed.
  WorldBookkeeping* Get() const { return world_; }

 private:
  friend class WorldBookkeeping;
  WorldBookkeeping* world_;
};

}  // namespace tsr
