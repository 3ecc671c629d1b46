#pragma once
// Distances from a point to a segment given by its two end points.

#include "system/math/math_types.h"

namespace tsr {

struct Segment {
  // The squared distance from p to the segment a-b. `u`, when given, receives
  // the parameter of the closest point along a-b, clamped to [0, 1]; a
  // zero-length segment gives 0, so its distance is the one to a.
  static float DistanceSq(const Vector3& p, const Vector3& a, const Vector3& b, float* u = nullptr);
};

}  // namespace tsr
