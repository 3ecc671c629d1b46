/*
 * Boxes a projector's volume in its owner's local space by growing from the centre over the
 * corners and their two extent vectors.
 */
#include "visual/decals/geometry/decal_projector.h"

#include <algorithm>

#include "entity_runtime/entities/entity.h"

namespace tsr {
namespace {

// Below this an owner's scale would blow the volume up instead of scaling it.
constexpr float kMinOwnerScale = 0.00001f;

void Grow(Aabb& box, const Vector3& p) {
  box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
  box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
}

}  // namespace

Aabb ProjectorBounds(const DecalProjector& projector) {
  const float scale =
      projector.owner != nullptr ? projector.owner->GetWorldTransform().scale : 1.0f;
  // Dividing by the owner's scale turns world extents into local ones: at scale 2, a depth of 3
  // reaches 1.5 units along a unit direction.
  const float inverse = 1.0f / std::max(scale, kMinOwnerScale);
  const Vector3 offset = projector.offset * inverse;
  const Vector3 depth = projector.direction * (projector.depth * inverse);
  // Seeded with a real point, so min never starts above max.
  Aabb box{projector.center, projector.center};
  for (const Vector3& corner : projector.corners) {
    Grow(box, corner);
    Grow(box, corner + offset);
    Grow(box, corner + depth);
  }
  return box;
}

}  // namespace tsr
