/*
 * Evaluates Catmull-Rom curves over vectors and instantiates the plain keyed curves. Evaluate
 * turns a fraction into a key value, FindKeySegment finds the segment holding it, and
 * EvaluateKeySegment blends the four points around that segment. These steps use virtual indexes,
 * which count the stored keys plus any added end points, so keys must be in ascending order.
 */
#include "config/support/curve.h"

#include <algorithm>
#include <cmath>

namespace tsr {

namespace {

constexpr float kVirtualStartBelow = 1e-6f;
constexpr float kVirtualEndAbove = 0.99999f;
constexpr float kLastFraction = 0.999999f;
constexpr float kShortestSpan = 1e-6f;

}  // namespace

// Each value kind of the weather curves has its own operations.
template class Curve<float>;
template class Curve<FColor>;
template class Curve<Vector2>;
template class Curve<Vector3>;

int32_t CurveCatmullRom<Vector3>::VirtualStart() const {
  return Count() > 0 && keys[0] >= kVirtualStartBelow ? 1 : 0;
}

int32_t CurveCatmullRom<Vector3>::VirtualEnd() const {
  return Count() > 0 && keys[Count() - 1] <= kVirtualEndAbove ? 1 : 0;
}

int32_t CurveCatmullRom<Vector3>::GetVirtualCount() const {
  return static_cast<int32_t>(Count()) + VirtualStart() + VirtualEnd();
}

Vector3 CurveCatmullRom<Vector3>::GetVirtualPoint(int32_t v) const {
  if (Count() == 0) return {0.0f, 0.0f, 0.0f};
  const int32_t stored = v - VirtualStart();
  if (stored < 0) return values[0];
  if (stored >= static_cast<int32_t>(Count())) return values[Count() - 1];
  return values[static_cast<uint32_t>(stored)];
}

float CurveCatmullRom<Vector3>::GetVirtualKey(int32_t v) const {
  const int32_t stored = v - VirtualStart();
  if (stored < 0) return 0.0f;
  if (stored >= static_cast<int32_t>(Count())) return 1.0f;
  return keys[static_cast<uint32_t>(stored)];
}

// Binary search; among equal keys it settles on the last one, because the next key must be
// strictly greater than x. Without keys, last is -1 and the loop never runs.
int32_t CurveCatmullRom<Vector3>::FindKeySegment(float x) const {
  const int32_t last = GetVirtualCount() - 1;
  int32_t lo = 0;
  int32_t hi = last;
  while (hi >= lo) {
    const int32_t mid = (lo + hi) / 2;
    const float key = GetVirtualKey(mid);
    if (key > x) {
      hi = mid - 1;
    } else if (mid == last) {
      return x > key ? -2 : mid;
    } else {
      lo = mid + 1;
      if (GetVirtualKey(mid + 1) > x) return mid;
    }
  }
  return -1;
}

CurveCatmullRom<Vector3>::Neighbours CurveCatmullRom<Vector3>::GetNeighbourPoints(
    int32_t segment) const {
  const int32_t last = GetVirtualCount() - 1;
  Neighbours around;
  // Clamping repeats the end point where a segment has no neighbour on one side.
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t v = std::clamp(segment - 1 + k, 0, std::max(last, 0));
    around.points[k] = GetVirtualPoint(v);
    around.keys[k] = GetVirtualKey(v);
  }
  return around;
}

Vector3 CurveCatmullRom<Vector3>::EvaluateKeySegment(float x) const {
  const int32_t count = GetVirtualCount();
  if (count == 1) return GetVirtualPoint(0);
  int32_t segment = FindKeySegment(x);
  // Outside the key range the nearer end point holds.
  if (segment == -1) return GetVirtualPoint(0);
  if (segment == -2) return GetVirtualPoint(count - 1);
  const Neighbours n = GetNeighbourPoints(segment);
  const float span = n.keys[2] - n.keys[1];
  // Equal keys, or x exactly on the last key (where clamping makes neighbours 1 and 2 the same),
  // would otherwise divide by zero.
  if (std::fabs(span) < kShortestSpan) return n.points[1];
  const float u = (x - n.keys[1]) / span;
  const Vector3& p0 = n.points[0];
  const Vector3& p1 = n.points[1];
  const Vector3& p2 = n.points[2];
  const Vector3& p3 = n.points[3];
  const Vector3 linear = p2 - p0;
  const Vector3 square = p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3;
  const Vector3 cube = p1 * 3.0f - p0 - p2 * 3.0f + p3;
  // The coefficients are doubled, hence the final half. At u = 0 the sum is p1 and at u = 1 it is
  // p2, so adjoining segments meet at the keyed values.
  return (p1 * 2.0f + linear * u + square * (u * u) + cube * (u * u * u)) * 0.5f;
}

Vector3 CurveCatmullRom<Vector3>::Evaluate(float t) const {
  if (Count() == 0) return {0.0f, 0.0f, 0.0f};
  const int32_t last = GetVirtualCount() - 1;
  if (t <= keys[0]) return GetVirtualPoint(0);
  if (t >= keys[Count() - 1]) return GetVirtualPoint(last);
  const float first_key = GetVirtualKey(0);
  const float last_key = GetVirtualKey(last);
  // With keys 0.25 and 0.75, t = 0.5 gives x = 0.5, which falls in virtual segment 1 with u = (0.5
  // - 0.25) / 0.5 = 0.5.
  const float x = first_key + std::clamp(t, 0.0f, kLastFraction) * (last_key - first_key);
  return EvaluateKeySegment(x);
}

}  // namespace tsr
