#pragma once
// EntityPhysics: the body in an entity's physics slot as the runtime sees it. The entity owns it,
// hands it its world transform, asks it for bounds and traces, merges children's bodies into it
// and tells it when its event mask changes. The physics library implements it
// (PhysicsComponent). It adds no type identity of its own: a body keeps the class chain of what
// implements it, so it cannot be the target of an ItemCast.

#include <cstdint>

#include "entity/runtime/world/trace_result.h"
#include "system/core/base_item.h"
#include "system/math/math_types.h"

namespace tsr {

class Entity;

// The physics side of a world, as the runtime hands it through: the physics library implements
// it (PhysicsWorld) and reaches it from an entity's world.
class EntityPhysicsWorld {
 public:
  virtual ~EntityPhysicsWorld() = default;
};

class EntityPhysics : public BaseItem {
 public:
  // The entity's new world transform; a and b come from SetOrigin's caller.
  virtual void SetTransform(const Matrix34& world, uint32_t a = 0, uint32_t b = 0) = 0;
  // The world box of the body.
  virtual void GetWorldBounds(Aabb& out) const = 0;
  virtual bool IsDynamic() const = 0;
  virtual bool CanMergeChildren() const = 0;
  virtual void MergeChild(Entity* child, uint32_t flags) = 0;
  virtual void SplitChild(Entity* child, uint32_t flags) = 0;
  virtual void OnEventMaskChanged(Entity* entity, uint32_t old_mask, uint32_t new_mask) = 0;
  // True with `hit` filled when the trace meets the body.
  virtual bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) = 0;
};

}  // namespace tsr
