#pragma once
// EntityPhysics: the body in an entity's physics slot as the runtime sees it, a component of
// the entity. The entity owns it, hands it its world transform record, asks it for bounds and
// traces, merges children's bodies into it and tells it when its event mask changes. The
// physics library implements it (PhysicsComponent). It adds no type identity of its own.

#include <cstdint>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/world/trace_result.h"
#include "system/math/math_types.h"

namespace tsr {

class Entity;
struct EntityTransform;

// The physics side of a world, as the runtime hands it through: the physics library implements
// it (PhysicsWorld) and reaches it from an entity's world.
class EntityPhysicsWorld {
 public:
  virtual ~EntityPhysicsWorld() = default;
};

// 0 not in the physics world, 1 static or kinematic, 2 dynamic.
enum class SimulationState : uint8_t { kNone = 0, kStatic = 1, kDynamic = 2 };

class EntityPhysics : public EntityComponent {
 public:
  // What visual objects read of a body (particle effects inherit velocities and collide by
  // layer); the defaults are a body outside the simulation that every layer sees.
  virtual SimulationState GetSimulationState() const { return SimulationState::kNone; }
  virtual Vector3 GetVelocityAt(const Vector3& world_point) const { return {}; }
  virtual uint32_t GetInteractionLayer(int32_t index) const { return 0xFFFFFFFFu; }

  virtual bool IsDynamic() const = 0;
  // Only a body with a compound shape takes children's bodies.
  virtual bool HasCompoundShape() const = 0;
  // The entity whose body took the child's, or null.
  virtual Entity* MergeChild(Entity* child, bool shapes_only) = 0;
  virtual void SplitChild(Entity* child, bool shapes_only) = 0;
  // The world box of the body.
  virtual void GetWorldBounds(Aabb& out) const = 0;
  // The entity's new world transform.
  virtual void SetTransform(const EntityTransform& world) = 0;
  virtual void UpdateSimulateEvents(Entity* entity, uint32_t old_mask, uint32_t new_mask) = 0;
  // True with `hit` filled when the trace meets the body.
  virtual bool TraceAgainst(Entity* entity, BaseTrace& trace, TraceResult& hit, uint32_t extra) = 0;
};

}  // namespace tsr
