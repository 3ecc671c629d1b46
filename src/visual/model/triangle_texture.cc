/*
 * Solves a triangle's edges against its UV differences for two axes, and supplies a normal when
 * the caller has none.
 */
#include "visual/model/triangle_texture.h"

#include <cmath>

namespace tsr {

bool TriangleTextureAxes(TriangleTextureFrame& out, const Vector3* normal, const Vector3& p0,
                         const Vector2& uv0, const Vector3& p1, const Vector2& uv1,
                         const Vector3& p2, const Vector2& uv2) {
  const Vector3 e1 = p1 - p0;
  const Vector3 e2 = p2 - p0;
  const float du1 = uv1.x - uv0.x;
  const float dv1 = uv1.y - uv0.y;
  const float du2 = uv2.x - uv0.x;
  const float dv2 = uv2.y - uv0.y;
  // Determinant of the UV edges: (0.5, 0) and (0, 0.5) give 0.25, hence a scale of 4.
  const float g = du1 * dv2 - du2 * dv1;
  // UVs that hardly span the triangle leave the axes unscaled rather than blown up.
  const float h = std::fabs(g) > 2e-5f ? 1.0f / g : 1.0f;
  if (normal != nullptr) {
    out.normal = *normal;
  } else {
    // Copies, because the axes below need the edges at full length.
    Vector3 edge_1 = e1;
    Vector3 edge_2 = e2;
    edge_1.Normalize();
    edge_2.Normalize();
    out.normal = Cross(edge_1, edge_2);
    out.normal.Normalize();
  }
  out.axis_a = (e1 * dv1 - e2 * dv2) * h;
  out.axis_b = (e2 * du2 - e1 * du1) * h;
  return true;
}

}  // namespace tsr
