/*
 * Keeps a lazily made tag in a shape's user pointer; lookups leave untagged shapes as they are,
 * and deletion frees tag and shape together.
 */
#include "physics/query/shape_tag.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>

namespace tsr {

ShapeTag& TagOf(btCollisionShape* shape) {
  auto* tag = static_cast<ShapeTag*>(shape->getUserPointer());
  if (tag == nullptr) {
    tag = new ShapeTag;
    shape->setUserPointer(tag);
  }
  return *tag;
}

const ShapeTag* FindTag(const btCollisionShape* shape) {
  return shape != nullptr ? static_cast<const ShapeTag*>(shape->getUserPointer()) : nullptr;
}

void DeleteShape(btCollisionShape* shape) {
  if (shape == nullptr) return;
  // Must come before the shape's deletion, which takes the pointer with it.
  delete static_cast<ShapeTag*>(shape->getUserPointer());
  shape->setUserPointer(nullptr);
  delete shape;
}

}  // namespace tsr
