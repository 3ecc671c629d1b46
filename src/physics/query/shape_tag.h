#pragma once
// What the engine hangs on a physics-library shape: its name (shapes made for a script geometry
// are named and never deleted by a body) and the physics material record of its geometry. The
// library gives a shape one user pointer; it holds this tag, made on first use and deleted with
// the shape (DeleteShape).

#include "physics/materials/physics_material_record.h"

class btCollisionShape;

namespace tsr {

struct ShapeTag {
  // Interned (or static) text; null when unnamed.
  const char* name = nullptr;
  PhysicsMaterialRecord* material = nullptr;
};

// The shape's tag, made when missing.
ShapeTag& TagOf(btCollisionShape* shape);
// Null when the shape was never tagged.
const ShapeTag* FindTag(const btCollisionShape* shape);
inline const char* ShapeName(const btCollisionShape* shape) {
  const ShapeTag* tag = FindTag(shape);
  return tag != nullptr ? tag->name : nullptr;
}
inline PhysicsMaterialRecord* ShapeMaterial(const btCollisionShape* shape) {
  const ShapeTag* tag = FindTag(shape);
  return tag != nullptr ? tag->material : nullptr;
}
// Deletes the tag and the shape (not a compound's children).
void DeleteShape(btCollisionShape* shape);

}  // namespace tsr
