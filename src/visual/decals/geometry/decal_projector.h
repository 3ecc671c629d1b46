#pragma once
// DecalProjector: the box-shaped volume a decal is cut out of a model with, in the local space of
// the entity it lands on. Whoever places a decal fills it (PlaceDecalProjector does for a hit);
// the mesh decal pass and the track decals read it.
//
//   DecalProjector projector;
//   PlaceDecalProjector(hit_point, hit_normal, 0.5f, material, entity, projector);
//   Decal* decal = mesh->BuildDecalGeometry(projector, component);

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class Entity;
class Material;

// The clip planes a projector may have: a triangle clipped by them stays within the clipper's
// 16-vertex work buffers.
inline constexpr uint32_t kMaxDecalPlanes = 8;

struct DecalProjector {
  // The four corners of the volume's base rectangle.
  Vector3 corners[4];
  // Texture coordinates of a point p: u = u_plane.normal . p - u_plane.distance, likewise v.
  Plane u_plane;
  Plane v_plane;
  // Vertex colour; its top byte is the largest vertex alpha.
  uint32_t colour = 0xFFFFFFFF;
  // ORed into the decal's flags; 0x1 keeps it.
  uint32_t flags = 0;
  // Replacement radius of the decal.
  float size = 0.0f;
  float lifetime = 0.0f;
  Material* material = nullptr;
  // The entity hit; its uniform scale scales the volume's extents.
  Entity* owner = nullptr;
  Vector3 center;
  // Projection direction.
  Vector3 direction;
  // Second extent vector of the volume.
  Vector3 offset;
  // Extent of the volume along `direction`.
  float depth = 0.0f;
  float uv_world_scale = 1.0f;
  uint32_t draw_param = 0;
  // A point p is inside plane i when planes[i].normal . p - planes[i].distance >= 0.
  Plane planes[kMaxDecalPlanes];
  // Planes used; a projector with more than kMaxDecalPlanes is refused.
  uint32_t plane_count = 0;
};

// The box holding the volume: the centre, and for each corner c the points c, c + offset / s and
// c + direction * depth / s, with s the owner's uniform scale (at least 0.00001).
Aabb ProjectorBounds(const DecalProjector& projector);

// The projector's plane count is one the clipper can work with.
inline bool HasValidPlaneCount(const DecalProjector& projector) {
  return projector.plane_count <= kMaxDecalPlanes;
}

}  // namespace tsr
