/*
 * Checks yes-or-no intersection tests between simple shapes, some of which also report where the
 * hit lies. Most are tables of named cases, so a failure prints the case it came from. Many cases
 * come in pairs just inside and just outside a limit, which pins whether touching counts as a hit.
 * The box tests share one cube from 0 to 2 on each axis.
 */
#include "system/geometry/intersect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tsr {
namespace {

constexpr Vector3 kMin = {0, 0, 0};
constexpr Vector3 kMax = {2, 2, 2};

// The parameter t is the fraction of the way from a to b. From x = -1 to 3 the face at 0 is met at
// 1 / 4, and from y = 5 to -3 the face at 2 is met at 3 / 8. The last case reaches x = 0 at 2 / 3
// of the way, where y is already 3.
TEST(IntersectRayBoxTest, Table) {
  struct Case {
    const char* name;
    Vector3 a;
    Vector3 b;
    bool hit;
    float t;
  } const cases[] = {
      {"start inside", {1, 1, 1}, {9, 9, 9}, true, 0.0f},
      {"through the min x face", {-1, 1, 1}, {3, 1, 1}, true, 0.25f},
      {"down through the max y face", {1, 5, 1}, {1, -3, 1}, true, 0.375f},
      {"through an edge of the face", {-1, 2, 1}, {3, 2, 1}, true, 0.25f},
      {"through a corner region", {-1, -1, 1}, {3, 3, 1}, true, 0.25f},
      {"both beyond min x", {-1, 1, 1}, {-0.5f, 5, 5}, false, 0},
      {"both beyond max y", {-1, 3, 1}, {1, 3, 1}, false, 0},
      {"passes above the face", {-2, 1, 1}, {1, 4, 1}, false, 0},
  };
  for (const Case& c : cases) {
    // A miss must leave t alone, so the start value is one that no hit gives.
    float t = -7.0f;
    EXPECT_EQ(IntersectRayBox(c.a, c.b, kMin, kMax, t), c.hit) << c.name;
    EXPECT_FLOAT_EQ(t, c.hit ? c.t : -7.0f) << c.name;
  }
}

TEST(IntersectRayBoxTest, RegionCodesAndFaceTestsAlone) {
  EXPECT_EQ(GetBoxRegionCode({1, 1, 1}, kMin, kMax), 0u);
  EXPECT_EQ(GetBoxRegionCode({-1, 3, 1}, kMin, kMax), kBelowMinX | kAboveMaxY);
  EXPECT_EQ(GetBoxRegionCode({3, -1, 9}, kMin, kMax), kAboveMaxX | kBelowMinY | kAboveMaxZ);
  EXPECT_EQ(GetBoxRegionCode({0, 2, 1}, kMin, kMax), 0u);  // faces count as inside

  // Only the faces named by the code are tried.
  EXPECT_TRUE(IntersectSegmentAabbFaces({-1, 1, 1}, {3, 1, 1}, kMin, kMax, kBelowMinX));
  EXPECT_FALSE(IntersectSegmentAabbFaces({-1, 1, 1}, {3, 1, 1}, kMin, kMax, 0));
  EXPECT_FALSE(IntersectSegmentAabbFaces({-1, 1, 1}, {3, 1, 1}, kMin, kMax, kAboveMaxZ));
}

// The cylinder starts at the base and has no far end, so a point 99 units along the axis still
// counts.
TEST(IntersectPointCylinderTest, HalfInfiniteCylinder) {
  const Vector3 base = {1, 1, 1};
  const Vector3 axis = {0, 0, 1};
  EXPECT_TRUE(IntersectPointCylinder({1.5f, 1, 6}, base, axis, 1));
  EXPECT_TRUE(IntersectPointCylinder({2, 1, 100}, base, axis, 1));  // on the wall
  EXPECT_TRUE(IntersectPointCylinder(base, base, axis, 1));
  EXPECT_FALSE(IntersectPointCylinder({2.1f, 1, 3}, base, axis, 1));
  EXPECT_FALSE(IntersectPointCylinder({1, 1, 0.9f}, base, axis, 1));  // behind the base
}

// The second argument is the radius squared. The nearest box points to (3, 1, 1), (3, 3, 1) and
// (3, 3, 3) lie at squared distances 1, 2 and 3.
TEST(IntersectSphereAabbTest, SquaredDistanceToTheBox) {
  EXPECT_TRUE(IntersectSphereAabb({3, 1, 1}, 1.0, kMin, kMax));  // touching
  EXPECT_FALSE(IntersectSphereAabb({3, 1, 1}, 0.99, kMin, kMax));
  EXPECT_TRUE(IntersectSphereAabb({3, 3, 1}, 2.0, kMin, kMax));  // nearest a box edge
  EXPECT_FALSE(IntersectSphereAabb({3, 3, 3}, 2.9, kMin, kMax));
  EXPECT_TRUE(IntersectSphereAabb({1, 1, 1}, 0.0, kMin, kMax));
  // Far apart: the squared distance needs more than float range.
  EXPECT_FALSE(IntersectSphereAabb({3e30f, 0, 0}, 8.9e60, kMin, kMax));
  // The squared distance is about 9e60, while a float ends near 3.4e38.
  EXPECT_TRUE(IntersectSphereAabb({3e30f, 0, 0}, 9.1e60, kMin, kMax));
}

// The sphere is met by the whole line, not just the part ahead of the origin, so t can be
// negative. From z = 5 the entry point at z = -1 gives -6.
TEST(IntersectRaySphereTest, EntryParameter) {
  const Vector3 dir = {0, 0, 1};
  struct Case {
    const char* name;
    Vector3 origin;
    bool hit;
    float t;
  } const cases[] = {
      {"in front", {0, 0, -5}, true, 4.0f}, {"tangent", {1, 0, -5}, true, 5.0f},
      {"inside", {0, 0, 0}, true, -1.0f},   {"beyond", {0, 0, 5}, true, -6.0f},
      {"beside", {2, 0, -5}, false, 0.0f},
  };
  for (const Case& c : cases) {
    float t = 99.0f;
    EXPECT_EQ(IntersectRaySphere(c.origin, dir, {0, 0, 0}, 1.0f, &t), c.hit) << c.name;
    if (c.hit) {
      EXPECT_FLOAT_EQ(t, c.t) << c.name;
    }
  }
  // The output pointer may be left out when only the answer matters.
  EXPECT_TRUE(IntersectRaySphere({0, 0, -5}, dir, {0, 0, 0}, 1.0f));
}

TEST(IntersectSphereConeTest, TouchingAndWhollyInside) {
  const Vector3 apex = {0, 0, 0};
  const Vector3 axis = {0, 0, 1};
  // The points (3, 0, 5) and (5, 0, 3) are both 2 / sqrt(2) = 1.41 from the surface, which
  // separates radius 1 from 1.6 and 1.5 from 1.3. On the axis at z = 5 the wall is 3.54 away, too
  // near for radius 4. Behind the cone the nearest point is the apex, 2 away.
  const float angle = static_cast<float>(M_PI / 4);  // the surface x = z, at distance
                                                     // |x - z| / sqrt(2) from a point
  struct Case {
    const char* name;
    Vector3 centre;
    float radius;
    bool touches;
    bool whole;
  } const cases[] = {
      {"on the axis", {0, 0, 5}, 1.0f, true, true},
      {"on the axis, wider than the cone", {0, 0, 5}, 4.0f, true, false},
      {"inside near the wall", {3, 0, 5}, 1.0f, true, true},
      {"inside across the wall", {3, 0, 5}, 1.6f, true, false},
      {"outside, reaching in", {5, 0, 3}, 1.5f, true, false},
      {"outside, short of the wall", {5, 0, 3}, 1.3f, false, false},
      {"far outside", {10, 0, 1}, 1.0f, false, false},
      {"behind, holding the apex", {0, 0, -2}, 3.0f, true, false},
      {"behind, short of the apex", {0, 0, -2}, 1.9f, false, false},
      {"behind and small", {0, 0, -2}, 1.0f, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntersectSphereCone(c.centre, c.radius, apex, axis, angle), c.touches) << c.name;
    EXPECT_EQ(IntersectWholeSphereCone(c.centre, c.radius, apex, axis, angle), c.whole) << c.name;
  }
}

// Ends belong to the segments, so meeting at p1 counts. Parallel segments do not cross even when
// they overlap, and neither does one of zero length lying on the other.
TEST(IntersectLineSegmentsTest, Table) {
  const Vector3 p0 = {0, 0, 0};
  const Vector3 p1 = {2, 0, 0};
  struct Case {
    const char* name;
    Vector3 q0;
    Vector3 q1;
    bool crosses;
  } const cases[] = {
      {"crossing", {1, -1, 0}, {1, 1, 0}, true},
      {"meeting at an end", {2, -1, 0}, {2, 1, 0}, true},
      {"skew", {1, -1, 0.5f}, {1, 1, 0.5f}, false},
      {"lines cross beyond p1", {3, -1, 0}, {3, 1, 0}, false},
      {"lines cross beyond q1", {1, 1, 0}, {1, 3, 0}, false},
      {"parallel", {0, 1, 0}, {2, 1, 0}, false},
      {"collinear overlap", {1, 0, 0}, {3, 0, 0}, false},
      {"degenerate q", {1, 0, 0}, {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IntersectLineSegments(p0, p1, c.q0, c.q1), c.crosses) << c.name;
  }
}

}  // namespace
}  // namespace tsr
