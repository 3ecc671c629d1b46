#include "visual/decals/geometry/decal_placement.h"

#include "entity_runtime/entities/entity.h"

namespace tsr {
namespace {

// The plane facing along `axis` through `point`: inside on the side `axis` points to.
Plane FacingPlane(const Vector3& axis, const Vector3& point) {
  return {axis, Dot(axis, point)};
}

// u = 0 where the plane through `start` is, 1 one `width` further along `axis`.
Plane TexturePlane(const Vector3& axis, const Vector3& start, float width) {
  const float inverse = 1.0f / width;
  return {axis * inverse, Dot(axis, start) * inverse};
}

}  // namespace

void PlaceDecalProjector(const Vector3& point, const Vector3& normal, float size,
                         Material* material, Entity* owner, DecalProjector& out) {
  out = DecalProjector{};
  Vector3 u_axis;
  Vector3::Perpendicular(normal, u_axis);
  u_axis.Normalize();
  const Vector3 v_axis = Cross(normal, u_axis);
  const float half = size * 0.5f;
  const Vector3 u_half = u_axis * half;
  const Vector3 v_half = v_axis * half;
  const Vector3 front = point + normal * half;
  const float scale = owner != nullptr ? owner->GetWorldTransform().scale : 1.0f;

  out.direction = normal * -1.0f;
  // The base rectangle lies on the front face; the volume runs `size` from it along direction.
  out.corners[0] = front - u_half - v_half;
  out.corners[1] = front + u_half - v_half;
  out.corners[2] = front + u_half + v_half;
  out.corners[3] = front - u_half + v_half;
  out.depth = size * scale;
  out.offset = {0, 0, 0};
  out.center = point;
  out.size = size;
  out.lifetime = kPlacedDecalLifetime;
  out.material = material;
  out.owner = owner;
  out.uv_world_scale = size * scale;
  out.u_plane = TexturePlane(u_axis, point - u_half, size);
  out.v_plane = TexturePlane(v_axis, point - v_half, size);

  const Vector3 axes[3] = {u_axis, v_axis, normal};
  for (uint32_t a = 0; a < 3; ++a) {
    out.planes[2 * a] = FacingPlane(axes[a], point - axes[a] * half);
    out.planes[2 * a + 1] = FacingPlane(axes[a] * -1.0f, point + axes[a] * half);
  }
  out.plane_count = 6;
}

}  // namespace tsr
