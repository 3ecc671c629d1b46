/*
 * Keeps the engine's record in a collision object's user pointer and reads scale and solver shape
 * through it, with defaults for objects that carry none.
 */
#include "physics/query/physics_body_record.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

namespace tsr {

PhysicsBodyRecord* BodyRecordOf(const btCollisionObject* object) {
  return object != nullptr ? static_cast<PhysicsBodyRecord*>(object->getUserPointer()) : nullptr;
}

void AttachBodyRecord(btCollisionObject* object, PhysicsBodyRecord* record) {
  object->setUserPointer(record);
}

float BodyScaleOf(const btCollisionObject* object) {
  const PhysicsBodyRecord* record = BodyRecordOf(object);
  return record != nullptr ? record->scale : 1.0f;
}

// The object must not be null, unlike in BodyRecordOf: without a solver shape its own shape is
// read.
const btCollisionShape* SolverShapeOf(const btCollisionObject* object) {
  const PhysicsBodyRecord* record = BodyRecordOf(object);
  if (record != nullptr && record->solver_shape != nullptr) return record->solver_shape;
  return object->getCollisionShape();
}

}  // namespace tsr
