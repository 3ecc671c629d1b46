#pragma once
// The body factory: static and dynamic bodies for an entity, from descriptors or a model's
// collision geometry, at the entity's world transform and in the given simulation state. The
// caller installs them.
//
//   BulletDynamicComponent* body = CreateDynamicBody(entity, descs, count, {}, 2.0f, state);

#include <cstdint>

#include "entity_runtime/components/entity_physics.h"
#include "system/math/math_types.h"

namespace tsr {

class BulletComponent;
class BulletDynamicComponent;
class CollisionGeometry;
class Entity;
struct PhysicsGeomDesc;

// Null when nothing gives a shape, or for a mass that is negative or not finite. (keep, set)
// change the model's layers as CollisionGeometry::ApplyLayerMask does.
BulletComponent* CreateStaticBodyFromGeometry(Entity* entity, CollisionGeometry* geometry,
                                              uint32_t keep, uint32_t set, SimulationState state);
BulletComponent* CreateStaticBody(Entity* entity, PhysicsGeomDesc* descs, int32_t count,
                                  SimulationState state);
BulletDynamicComponent* CreateDynamicBodyFromGeometry(Entity* entity, CollisionGeometry* geometry,
                                                      const Vector3& center_of_mass, float mass,
                                                      uint32_t keep, uint32_t set,
                                                      SimulationState state);
BulletDynamicComponent* CreateDynamicBody(Entity* entity, PhysicsGeomDesc* descs, int32_t count,
                                          const Vector3& center_of_mass, float mass,
                                          SimulationState state);

}  // namespace tsr
