#pragma once
// The engine's data on a physics-library collision object: its owner, combined layer mask,
// flags, response index, the uniform scale queries apply, and how many ignored pairs name it.
// The object's user pointer holds it (BodyRecordOf); the activation state, world position and
// kind are the library's own.

#include <cstdint>

class btCollisionObject;
class btCollisionShape;

namespace tsr {

class Entity;

struct PhysicsBodyRecord {
  static constexpr uint16_t kStatic = 0x1;
  static constexpr uint16_t kKinematic = 0x2;
  static constexpr uint16_t kGravityOff = 0x100;
  static constexpr uint16_t kOptionOff = 0x200;
  static constexpr uint16_t kMerged = 0x2000;

  Entity* owner = nullptr;
  uint32_t layer_mask = 0;
  uint16_t flags = 0;
  uint8_t response_index = 0;
  uint8_t ragdoll_index = 0;
  float scale = 1.0f;
  uint16_t ignored_pairs = 0;
  // The object's shape at its scale for the library's own collision passes (which cannot apply
  // the scale); null when the object's shape serves unchanged.
  btCollisionShape* solver_shape = nullptr;
};

// Null for an object that carries none (objects the engine did not make).
PhysicsBodyRecord* BodyRecordOf(const btCollisionObject* object);
void AttachBodyRecord(btCollisionObject* object, PhysicsBodyRecord* record);
// 1 for an object without a record.
float BodyScaleOf(const btCollisionObject* object);
// The shape the library's narrow phase meets the object with.
const btCollisionShape* SolverShapeOf(const btCollisionObject* object);

}  // namespace tsr
