#pragma once
// PhysicsComponent: the body in an entity's physics slot. The entity hands it
// its world transform, asks it for bounds and traces, merges children's bodies
// into it and tells it when its event mask changes. The base is a static body
// that takes nothing and is never hit.

#include <cstdint>

#include "physics/trace_result.h"
#include "system/core/base_item.h"
#include "system/math/math_types.h"

namespace tsr {

class Entity;

class PhysicsComponent : public BaseItem {
  TSR_TYPED_ITEM(PhysicsComponent, BaseItem);

 public:
  ~PhysicsComponent() override = default;

  // The entity's new world transform; a and b come from SetOrigin's caller.
  virtual void SetTransform(const Matrix34& world, uint32_t a = 0, uint32_t b = 0) {}
  // The world box of the body; the zero box in the base.
  virtual void GetWorldBounds(Aabb& out) const { out = Aabb{}; }
  virtual bool IsDynamic() const { return false; }
  virtual bool CanMergeChildren() const { return false; }
  virtual void MergeChild(Entity* child, uint32_t flags) {}
  virtual void SplitChild(Entity* child, uint32_t flags) {}
  virtual void OnEventMaskChanged(Entity* entity, uint32_t old_mask, uint32_t new_mask) {}
  // True with `hit` filled when the trace meets the body.
  virtual bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) {
    return false;
  }
};

}  // namespace tsr
