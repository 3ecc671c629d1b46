#pragma once
// How a triangle's surface runs along its texture coordinates. Decals lay their UVs out along
// the axes; a mesh's tangent frames are sums of the gradients of its triangles. With
// e1 = p1 - p0, e2 = p2 - p0, (du1, dv1) = uv1 - uv0, (du2, dv2) = uv2 - uv0 and
// G = du1 * dv2 - du2 * dv1:
//
//   Vector3 gradients[2];
//   TriangleTextureGradients(p0, p1, p2, uv0, uv1, uv2, gradients);
//   // gradients[0] = (du2 * e1 - du1 * e2) / G, along -dP/dv
//   // gradients[1] = (dv1 * e2 - dv2 * e1) / G, along -dP/du

#include <emmintrin.h>

#include "system/math/math_types.h"

namespace tsr {

// What TriangleTextureAxes gives: the triangle's normal, then axis B, then axis A.
struct TriangleTextureFrame {
  Vector3 normal;
  Vector3 axis_b;
  Vector3 axis_a;
};

// Axis A = (e1 * dv1 - e2 * dv2) * H and axis B = (e2 * du2 - e1 * du1) * H, with H = 1 / G
// when |G| > 2e-5, else 1. The normal is `normal` when given, else the unit normal of the
// triangle's unit edges. Always true.
bool TriangleTextureAxes(TriangleTextureFrame& out, const Vector3* normal, const Vector3& p0,
                         const Vector2& uv0, const Vector3& p1, const Vector2& uv1,
                         const Vector3& p2, const Vector2& uv2);

namespace triangle_texture_internal {

// 1/sqrt per lane: the 0x5F3759DF estimate refined by one Newton step.
inline __m128 EstimateInvSqrt(__m128 x) {
  const __m128i bits =
      _mm_sub_epi32(_mm_set1_epi32(0x5F3759DF), _mm_srli_epi32(_mm_castps_si128(x), 1));
  const __m128 y = _mm_castsi128_ps(bits);
  const __m128 half_x = _mm_mul_ps(x, _mm_set1_ps(0.5f));
  return _mm_mul_ps(y, _mm_sub_ps(_mm_set1_ps(1.5f), _mm_mul_ps(_mm_mul_ps(half_x, y), y)));
}

}  // namespace triangle_texture_internal

// The gradients on points held as x, y, z (and any w) in SIMD registers; each axis whose
// |G| / sqrt(a^2 + G^2 + b^2) (a and b that axis's numerators, the root estimated) is not above
// 1e-5 is 0 in both.
inline void TriangleTextureGradients(__m128 p0, __m128 p1, __m128 p2, const Vector2& uv0,
                                     const Vector2& uv1, const Vector2& uv2, __m128 out[2]) {
  const float du1 = uv1.x - uv0.x;
  const float dv1 = uv1.y - uv0.y;
  const float du2 = uv2.x - uv0.x;
  const float dv2 = uv2.y - uv0.y;
  const float g = du1 * dv2 - du2 * dv1;
  const __m128 e1 = _mm_sub_ps(p1, p0);
  const __m128 e2 = _mm_sub_ps(p2, p0);
  const __m128 a = _mm_sub_ps(_mm_mul_ps(e2, _mm_set1_ps(dv1)), _mm_mul_ps(_mm_set1_ps(dv2), e1));
  const __m128 b = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(du2), e1), _mm_mul_ps(e2, _mm_set1_ps(du1)));
  const __m128 gg = _mm_set1_ps(g);
  const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(gg, gg)), _mm_mul_ps(b, b));
  const __m128 r = triangle_texture_internal::EstimateInvSqrt(sum);
  const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_mul_ps(r, gg));
  const __m128 keep = _mm_cmpgt_ps(magnitude, _mm_set1_ps(1e-5f));
  out[0] = _mm_and_ps(keep, _mm_div_ps(b, gg));
  out[1] = _mm_and_ps(keep, _mm_div_ps(a, gg));
}

inline void TriangleTextureGradients(const Vector3& p0, const Vector3& p1, const Vector3& p2,
                                     const Vector2& uv0, const Vector2& uv1, const Vector2& uv2,
                                     Vector3 out[2]) {
  __m128 gradients[2];
  TriangleTextureGradients(_mm_set_ps(0, p0.z, p0.y, p0.x), _mm_set_ps(0, p1.z, p1.y, p1.x),
                           _mm_set_ps(0, p2.z, p2.y, p2.x), uv0, uv1, uv2, gradients);
  for (int k = 0; k < 2; ++k) {
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, gradients[k]);
    out[k] = {lanes[0], lanes[1], lanes[2]};
  }
}

}  // namespace tsr
