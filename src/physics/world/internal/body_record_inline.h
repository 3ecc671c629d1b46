#pragma once
// The body record readers inline, for the collision passes that ask for every pair and every
// moved object in each step (the out-of-line ones in physics_body_record.h serve the rest).

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include "physics/query/physics_body_record.h"

namespace tsr::inline_record {

inline PhysicsBodyRecord* RecordOf(const btCollisionObject* object) {
  return object != nullptr ? static_cast<PhysicsBodyRecord*>(object->getUserPointer()) : nullptr;
}

inline float ScaleOf(const btCollisionObject* object) {
  const PhysicsBodyRecord* record = RecordOf(object);
  return record != nullptr ? record->scale : 1.0f;
}

inline const btCollisionShape* SolverShapeOf(const btCollisionObject* object) {
  const PhysicsBodyRecord* record = RecordOf(object);
  if (record != nullptr && record->solver_shape != nullptr) return record->solver_shape;
  return object->getCollisionShape();
}

}  // namespace tsr::inline_record
