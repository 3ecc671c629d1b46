/*
 * Tests simple shapes against each other, in two cases also giving a distance. The box tests work
 * on region codes: 0 means inside, a bit shared by both ends means a miss, and otherwise FaceTests
 * tries the faces the start lies beyond. The cone tests compare squares, which is valid only after
 * the sign of the unsquared value is checked. Axes and ray directions must be unit vectors.
 */
#include "system/geometry/intersect.h"

#include <cmath>

namespace tsr {
namespace {

float Axis(const Vector3& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool WithinOnAxis(float value, const Vector3& min, const Vector3& max, int axis) {
  return value >= Axis(min, axis) && value <= Axis(max, axis);
}

// Cuts the line a-b with the plane of each face a lies beyond and accepts a hit that is within the
// box on the other two axes. t is not checked against 0..1, so a and b must not be beyond the same
// face; that also keeps the divisor below from being 0.
bool FaceTests(const Vector3& a, const Vector3& b, const Vector3& min, const Vector3& max,
               uint32_t region_of_a, float& t_out) {
  for (int axis = 0; axis < 3; ++axis) {
    const uint32_t below = 1u << axis;
    const uint32_t above = 16u << axis;
    if ((region_of_a & (below | above)) == 0) continue;
    const float face = Axis((region_of_a & above) ? max : min, axis);
    // With a.x = -1, b.x = 3 and the face at x = 1, t is 2 / 4 = 0.5.
    const float t = (face - Axis(a, axis)) / (Axis(b, axis) - Axis(a, axis));
    const Vector3 hit = a + (b - a) * t;
    const int u = (axis + 1) % 3;
    const int v = (axis + 2) % 3;
    if (WithinOnAxis(Axis(hit, u), min, max, u) && WithinOnAxis(Axis(hit, v), min, max, v)) {
      t_out = t;
      return true;
    }
  }
  return false;
}

double DotDouble(const Vector3& a, const Vector3& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
         static_cast<double>(a.z) * b.z;
}

double AxisDistance(float c, float lo, float hi) {
  if (c < lo) return static_cast<double>(lo) - c;
  if (c > hi) return static_cast<double>(c) - hi;
  return 0.0;
}

double AxisDistanceSq(float c, float lo, float hi) {
  const double d = AxisDistance(c, lo, hi);
  return d * d;
}

}  // namespace

// The comparisons are strict, so a point on a face counts as inside. Above the x maximum and below
// the y minimum gives 16 + 2 = 18.
uint32_t GetBoxRegionCode(const Vector3& p, const Vector3& min, const Vector3& max) {
  uint32_t code = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (Axis(p, axis) > Axis(max, axis)) {
      code |= 16u << axis;
    } else if (Axis(p, axis) < Axis(min, axis)) {
      code |= 1u << axis;
    }
  }
  return code;
}

bool IntersectRayBox(const Vector3& a, const Vector3& b, const Vector3& min, const Vector3& max,
                     float& t) {
  const uint32_t code_a = GetBoxRegionCode(a, min, max);
  if (code_a == 0) {
    t = 0.0f;
    return true;
  }
  // Both ends beyond the same face: the segment misses without a face test.
  if ((code_a & GetBoxRegionCode(b, min, max)) != 0) return false;
  return FaceTests(a, b, min, max, code_a, t);
}

bool IntersectSegmentAabbFaces(const Vector3& a, const Vector3& b, const Vector3& min,
                               const Vector3& max, uint32_t region_of_a) {
  float t;
  return FaceTests(a, b, min, max, region_of_a, t);
}

bool IntersectPointCylinder(const Vector3& p, const Vector3& a, const Vector3& d, float radius) {
  const Vector3 v = p - a;
  const float along = Dot(d, v);
  if (along < 0.0f) return false;
  return LengthSq(v - d * along) <= radius * radius;
}

bool IntersectSphereAabb(const Vector3& centre, double radius_sq, const Vector3& min,
                         const Vector3& max) {
  const double distance_sq = AxisDistanceSq(centre.x, min.x, max.x) +
                             AxisDistanceSq(centre.y, min.y, max.y) +
                             AxisDistanceSq(centre.z, min.z, max.z);
  return distance_sq <= radius_sq;
}

bool IntersectRaySphere(const Vector3& origin, const Vector3& direction, const Vector3& centre,
                        float radius, float* t) {
  const Vector3 m = origin - centre;
  const double b = DotDouble(m, direction);
  // Negative when the whole line misses. From 10 units away, aimed at the centre of a sphere of
  // radius 2, b is -10, c is 100 - 96 = 4 and t is 10 - 2 = 8. A sphere behind the origin passes
  // too, so callers that care must look at the sign of t.
  const double c = b * b - (DotDouble(m, m) - static_cast<double>(radius) * radius);
  if (c < 0.0) return false;
  if (t != nullptr) *t = static_cast<float>(-b) - std::sqrt(static_cast<float>(c));
  return true;
}

bool IntersectSphereCone(const Vector3& centre, float radius, const Vector3& a, const Vector3& d,
                         float angle) {
  // Radius 1 and a half-angle of 30 degrees move the apex by 1 / 0.5 = 2; an angle of 0 would
  // divide by zero.
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  const Vector3 to_centre = centre - a;
  // Against the cone moved back along its axis by the sphere's reach.
  const Vector3 w = to_centre + d * (radius / s);
  const float along = Dot(d, w);
  if (along <= 0.0f) return false;
  if (along * along < LengthSq(w) * c * c) return false;
  // Behind the apex the sphere can only touch the apex itself.
  const float e = -Dot(d, to_centre);
  // True within 90 degrees minus the half-angle of the reversed axis, where the apex is the cone's
  // nearest point.
  if (e > 0.0f && e * e >= s * s * LengthSq(to_centre)) {
    return LengthSq(to_centre) <= radius * radius;
  }
  return true;
}

bool IntersectWholeSphereCone(const Vector3& centre, float radius, const Vector3& a,
                              const Vector3& d, float angle) {
  const float c = std::cos(angle);
  // Moving the apex forward instead leaves only centres at least one radius away from the cone's
  // side.
  const Vector3 w = centre - (a + d * (radius / std::sin(angle)));
  const float along = Dot(d, w);
  return along > 0.0f && along * along >= LengthSq(w) * c * c;
}

bool IntersectLineSegments(const Vector3& p0, const Vector3& p1, const Vector3& q0,
                           const Vector3& q1) {
  const Vector3 u = p1 - p0;
  const Vector3 v = q1 - q0;
  const Vector3 w = q0 - p0;
  const float g = Dot(v, u);
  const float h = LengthSq(v);
  const float l = LengthSq(u);
  const float m = g * g - h * l;
  // m is minus the squared length of the cross product of u and v. The negated comparison also
  // turns away NaN, and parallel segments that overlap count as not crossing.
  if (!(std::fabs(m) > kSmallLengthSq)) return false;  // parallel or degenerate
  const float wv = Dot(w, v);
  const float wu = Dot(w, u);
  const float s = (wv * l - wu * g) / m;
  const float t = (wv * g - wu * h) / m;
  const Vector3 on_q = q0 + v * s;
  const Vector3 on_p = p0 + u * t;
  // Lines in space can pass each other, so the nearest points must also coincide within the
  // tolerance.
  return LengthSq(on_q - on_p) < kSmallLengthSq && s >= 0.0f && s <= 1.0f && t >= 0.0f && t <= 1.0f;
}

}  // namespace tsr
