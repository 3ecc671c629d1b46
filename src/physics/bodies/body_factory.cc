/*
 * Builds physics bodies in a fixed order: check the arguments, allocate, attach to the entity,
 * build the shape, then let Finish place the body or delete it. Bad arguments return null before
 * anything is allocated, while a shape that comes out empty is found only in Finish. The dynamic
 * variants also set the transform and the mass between the shape and Finish.
 */
#include "physics/bodies/body_factory.h"

#include <cmath>

#include "entity_runtime/entities/entity.h"
#include "physics/bodies/bullet_dynamic_component.h"
#include "physics/geometry/collision_geometry.h"

namespace tsr {
namespace {

// NaN and both infinities fail isfinite; zero passes, so 0.0f is accepted and -1.0f is not.
bool IsUsableMass(float mass) {
  return std::isfinite(mass) && mass >= 0.0f;
}

// Places a body with a shape at its entity and puts it in the world; deletes one without.
template <class Body>
Body* Finish(Body* body, Entity* entity, SimulationState state) {
  // Checked on the built body, since non-empty input may still yield no geoms. After the delete
  // only the returned null may be used.
  if (body->GetNumGeoms() == 0) {
    delete body;
    return nullptr;
  }
  // The transform goes first, so the body is already in place when its state changes.
  body->SetTransform(entity->GetWorldTransform());
  body->ChangeSimulationState(state);
  return body;
}

}  // namespace

BulletComponent* CreateStaticBodyFromGeometry(Entity* entity, CollisionGeometry* geometry,
                                              uint32_t keep, uint32_t set, SimulationState state) {
  if (entity == nullptr || geometry == nullptr || geometry->GetGeometryCount() == 0) {
    return nullptr;
  }
  auto* body = new BulletComponent();
  body->AttachBody(entity, PhysicsBodyRecord::kStatic);
  body->UseCollisionGeometry(geometry, keep, set);
  return Finish(body, entity, state);
}

BulletComponent* CreateStaticBody(Entity* entity, PhysicsGeomDesc* descs, int32_t count,
                                  SimulationState state) {
  if (entity == nullptr || descs == nullptr || count <= 0) return nullptr;
  auto* body = new BulletComponent();
  body->AttachBody(entity, PhysicsBodyRecord::kStatic);
  body->BuildCollisionShape(descs, count, {0.0f, 0.0f, 0.0f});
  return Finish(body, entity, state);
}

BulletDynamicComponent* CreateDynamicBodyFromGeometry(Entity* entity, CollisionGeometry* geometry,
                                                      const Vector3& center_of_mass, float mass,
                                                      uint32_t keep, uint32_t set,
                                                      SimulationState state) {
  if (entity == nullptr || geometry == nullptr || geometry->GetGeometryCount() == 0 ||
      !IsUsableMass(mass)) {
    return nullptr;
  }
  auto* body = new BulletDynamicComponent(center_of_mass);
  body->AttachRigidBody(entity, 0);
  body->UseCollisionGeometry(geometry, keep, set);
  // The scale comes with the transform, and the inertia with the scale.
  body->SetTransform(entity->GetWorldTransform());
  body->SetMass(mass);
  return Finish(body, entity, state);
}

BulletDynamicComponent* CreateDynamicBody(Entity* entity, PhysicsGeomDesc* descs, int32_t count,
                                          const Vector3& center_of_mass, float mass,
                                          SimulationState state) {
  if (entity == nullptr || descs == nullptr || count <= 0 || !IsUsableMass(mass)) return nullptr;
  auto* body = new BulletDynamicComponent(center_of_mass);
  body->AttachRigidBody(entity, 0);
  // The centre of mass goes to the constructor and the shape builder alike;
  // CreateDynamicBodyFromGeometry gives it to the constructor only.
  body->BuildCollisionShape(descs, count, center_of_mass);
  body->SetTransform(entity->GetWorldTransform());
  // Set after the transform, as in CreateDynamicBodyFromGeometry; Finish then applies the entity's
  // transform once more.
  body->SetMass(mass);
  return Finish(body, entity, state);
}

}  // namespace tsr
