#pragma once
// Intersection tests between points, segments, rays, boxes, spheres,
// cylinders and cones. Segments are given by their two end points.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

// Where a point lies against a box, one bit per face it is beyond.
enum BoxRegion : uint32_t {
  kBelowMinX = 1,
  kBelowMinY = 2,
  kBelowMinZ = 4,
  kAboveMaxX = 16,
  kAboveMaxY = 32,
  kAboveMaxZ = 64,
};

uint32_t GetBoxRegionCode(const Vector3& p, const Vector3& min, const Vector3& max);

// The segment a-b against the box; t is the entry parameter along it, 0 when
// a lies inside.
bool IntersectRayBox(const Vector3& a, const Vector3& b, const Vector3& min, const Vector3& max,
                     float& t);
// Whether the segment enters through one of the faces that `region_of_a`
// (a's region code) says a lies beyond.
bool IntersectSegmentAabbFaces(const Vector3& a, const Vector3& b, const Vector3& min,
                               const Vector3& max, uint32_t region_of_a);

// The half-infinite cylinder from base a along the unit axis d.
bool IntersectPointCylinder(const Vector3& p, const Vector3& a, const Vector3& d, float radius);
bool IntersectSphereAabb(const Vector3& centre, double radius_sq, const Vector3& min,
                         const Vector3& max);
// t, when given, receives the entry distance along the unit direction; it is
// negative when the ray starts inside or beyond the sphere.
bool IntersectRaySphere(const Vector3& origin, const Vector3& direction, const Vector3& centre,
                        float radius, float* t = nullptr);
// Cones with apex a, unit axis d and half-angle `angle` (radians): the sphere
// touches the cone, or lies wholly inside it.
bool IntersectSphereCone(const Vector3& centre, float radius, const Vector3& a, const Vector3& d,
                         float angle);
bool IntersectWholeSphereCone(const Vector3& centre, float radius, const Vector3& a,
                              const Vector3& d, float angle);
// Whether the segments p0-p1 and q0-q1 cross (meet at one point).
bool IntersectLineSegments(const Vector3& p0, const Vector3& p1, const Vector3& q0,
                           const Vector3& q1);

}  // namespace tsr
