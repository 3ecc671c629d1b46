#pragma once
// PhysicsComponent: the body in an entity's physics slot (the entity runtime's
// EntityPhysics). The entity hands it its world transform, asks it for bounds
// and traces, merges children's bodies into it and tells it when its event
// mask changes. The base is a static body that takes nothing and is never hit.

#include <cstdint>

#include "entity/runtime/components/entity_physics.h"
#include "entity/runtime/entities/entity.h"
#include "entity/runtime/world/trace_result.h"
#include "system/core/base_item.h"
#include "system/math/math_types.h"

namespace tsr {

class PhysicsComponent : public EntityPhysics {
  // The entity runtime's interface adds no class of its own to the chain.
  TSR_TYPED_ITEM(PhysicsComponent, BaseItem);

 public:
  ~PhysicsComponent() override = default;

  void SetTransform(const Matrix34& world, uint32_t a = 0, uint32_t b = 0) override {}
  // The zero box in the base.
  void GetWorldBounds(Aabb& out) const override { out = Aabb{}; }
  bool IsDynamic() const override { return false; }
  bool CanMergeChildren() const override { return false; }
  void MergeChild(Entity* child, uint32_t flags) override {}
  void SplitChild(Entity* child, uint32_t flags) override {}
  void OnEventMaskChanged(Entity* entity, uint32_t old_mask, uint32_t new_mask) override {}
  bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) override {
    return false;
  }
};

}  // namespace tsr
