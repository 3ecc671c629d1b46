#pragma once
// Filling a decal projector from a surface hit: a cube of edge `size` centred on the hit point,
// projected against the surface normal, its texture spanning the cube's width and height once.

#include "visual/decals/geometry/decal_projector.h"

namespace tsr {

class Entity;
class Material;

// Lifetime a placed decal starts with.
inline constexpr float kPlacedDecalLifetime = 60.0f;

// `point` and `normal` (unit) in `owner`'s local space, `size` in the same units. The projector
// gets the cube's six faces as its planes, direction -normal, colour opaque white, the lifetime
// above and one texture repeat per `size`. `owner` may be null (scale 1).
void PlaceDecalProjector(const Vector3& point, const Vector3& normal, float size,
                         Material* material, Entity* owner, DecalProjector& out);

}  // namespace tsr
