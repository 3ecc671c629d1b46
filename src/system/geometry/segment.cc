#include "system/geometry/segment.h"

#include <algorithm>
#include <cmath>

namespace tsr {

float Segment::DistanceSq(const Vector3& p, const Vector3& a, const Vector3& b, float* u) {
  const Vector3 ab = b - a;
  float t = Dot(p - a, ab) / LengthSq(ab);
  // 0/0 for a zero-length segment: the closest point is a itself.
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  if (u != nullptr) *u = t;
  return LengthSq(a + ab * t - p);
}

}  // namespace tsr
