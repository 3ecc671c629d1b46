// Clipping and welding a decal's polygons: unclipped, discarded, cut and fanned polygons, shared
// edges, the plane limit, the 16-bit position limit and the triangle test of dynamic decals.

#include "visual/decals/geometry/decal_clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "visual/decals/geometry/decal_placement.h"
#include "visual/model/mesh_position.h"

namespace tsr {
namespace {

// The unit cube [0, 1]^3: a decal of size 1 placed at its centre facing +z.
DecalProjector UnitBox() {
  DecalProjector projector;
  // The fourth argument is the material; these tests look at planes and positions and build no
  // decal, so none is given.
  PlaceDecalProjector({0.5f, 0.5f, 0.5f}, {0, 0, 1}, 1.0f, nullptr, nullptr, projector);
  return projector;
}

// A point is inside when its signed distance to each plane is zero or more. The slack of 1e-6 is
// for cut points, whose interpolated coordinates may round to just beyond the plane they were cut
// on.
bool InsideAll(const DecalProjector& projector, const Vector3& p) {
  for (uint32_t i = 0; i < projector.plane_count; ++i) {
    if (Dot(projector.planes[i].normal, p) - projector.planes[i].distance < -1e-6f) return false;
  }
  return true;
}

TEST(ClipPolygonToPlaneTest, AnswersUnclippedNothingOrTheCutPolygon) {
  const Plane x_at_least_1{{1, 0, 0}, 1};
  Vector3 out[16];
  // The first corner lies exactly on the plane, at signed distance 1 - 1 = 0, and must count as
  // inside: the answer is the unclipped marker, not a vertex count.
  const std::vector<Vector3> inside = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}};
  const std::vector<Vector3> outside = {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 1, 0}};
  EXPECT_EQ(ClipPolygonToPlane(inside, out, x_at_least_1), kPolygonUnclipped);
  EXPECT_EQ(ClipPolygonToPlane(outside, out, x_at_least_1), 0);

  const std::vector<Vector3> straddling = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  ASSERT_EQ(ClipPolygonToPlane(straddling, out, x_at_least_1), 4);
  // The corner at x = 0 gives way to the cuts on its two edges: (0, 0) to (2, 0) crosses x = 1 at
  // y = 0, and (2, 2) back to (0, 0) crosses it at y = 1.
  const Vector3 expected[] = {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 1, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(out[k].x, expected[k].x) << k;
    EXPECT_FLOAT_EQ(out[k].y, expected[k].y) << k;
  }
}

// The sizes are those expected in the builder. A polygon of n vertices is fanned into n - 2
// triangles, so five vertices give 3 * 3 = 9 indices.
struct PolygonCase {
  const char* name;
  std::vector<Vector3> polygon;
  bool clip;
  size_t positions;
  size_t indices;
};

TEST(ClipAndAddPolygonTest, AddsTheClippedFanOfEachPolygon) {
  const DecalProjector box = UnitBox();
  // In the five-vertex case y = 0 cuts off the corner at y = -0.5, which leaves four vertices; x =
  // 1 then replaces the corner at x = 1.5 by two cuts, near y = 0.25 and y = 0.92.
  const PolygonCase cases[] = {
      {"inside every plane",
       {{0.1f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}, {0.1f, 0.9f, 0.5f}},
       true,
       3,
       3},
      {"outside one plane",
       {{0.1f, 0.1f, 1.5f}, {0.9f, 0.1f, 1.5f}, {0.1f, 0.9f, 1.5f}},
       true,
       0,
       0},
      {"cut by two planes into five vertices",
       {{0.5f, -0.5f, 0.5f}, {1.5f, 1.0f, 0.5f}, {0.2f, 0.8f, 0.5f}},
       true,
       5,
       9},
      {"past the box but not clipped",
       {{0.5f, -0.5f, 0.5f}, {1.5f, 1.0f, 0.5f}, {0.2f, 0.8f, 0.5f}},
       false,
       3,
       3},
  };
  for (const PolygonCase& c : cases) {
    DecalBuilder builder;
    // True means that the polygon was not refused; one that lies outside and adds nothing answers
    // true as well.
    EXPECT_TRUE(ClipAndAddPolygon(builder, box, c.polygon, c.clip)) << c.name;
    EXPECT_EQ(builder.positions.size(), c.positions) << c.name;
    ASSERT_EQ(builder.indices.size(), c.indices) << c.name;
    for (const uint16_t index : builder.indices) {
      ASSERT_LT(index, builder.positions.size()) << c.name;
      // Without clipping, corners past the box are kept as they are, so they can't be held to the
      // planes.
      if (c.clip) {
        EXPECT_TRUE(InsideAll(box, builder.positions[index])) << c.name;
      }
    }
  }
  // Unclipped vertices are the polygon's own.
  DecalBuilder builder;
  const Vector3 triangle[] = {{0.1f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}, {0.1f, 0.9f, 0.5f}};
  ClipAndAddPolygon(builder, box, triangle, true);
  // Exact equality, not nearness: a coordinate recomputed on the way could differ in its last bit
  // and then fail to weld with a neighbour's.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(builder.positions[k].x, triangle[k].x);
}

TEST(ClipAndAddPolygonTest, SharedEdgesShareVerticesButLastBitDifferencesDoNot) {
  const DecalProjector box = UnitBox();
  // Two triangles over the edge (0.5, -1) - (0.5, 2), both cut by the box's y planes.
  const Vector3 left[] = {{0.5f, -1, 0.5f}, {0.5f, 2, 0.5f}, {0.1f, 0.5f, 0.5f}};
  // Runs the shared edge the other way, as neighbours of equal winding do, so the weld needs a cut
  // to give equal coordinates from either end.
  const Vector3 right[] = {{0.5f, 2, 0.5f}, {0.5f, -1, 0.5f}, {0.9f, 0.5f, 0.5f}};
  DecalBuilder shared;
  ClipAndAddPolygon(shared, box, left, true);
  // Five: two cuts on the shared edge, two on the slanted edges and the corner at x = 0.1. Both
  // triangles together thus give 8 positions welded and 10 apart.
  const size_t alone = shared.positions.size();
  ClipAndAddPolygon(shared, box, right, true);
  // The two cut points on the shared edge are welded.
  EXPECT_EQ(shared.positions.size(), 2 * alone - 2);

  // Moves the shared edge by one float step. The weld has no tolerance, so even this smallest gap
  // keeps the two sides apart.
  Vector3 nudged[3] = {right[0], right[1], right[2]};
  nudged[0].x = std::nextafter(0.5f, 1.0f);
  nudged[1].x = std::nextafter(0.5f, 1.0f);
  DecalBuilder apart;
  ClipAndAddPolygon(apart, box, left, true);
  ClipAndAddPolygon(apart, box, nudged, true);
  EXPECT_EQ(apart.positions.size(), 2 * alone);
}

TEST(ClipAndAddPolygonTest, RefusesMorePlanesThanTheBuffersHoldAndLargePolygons) {
  DecalProjector box = UnitBox();
  box.plane_count = kMaxDecalPlanes + 1;
  // This triangle lies inside the unit box and is added when the plane count is in range, so the
  // count alone causes both refusals below.
  const Vector3 triangle[] = {{0.1f, 0.1f, 0.5f}, {0.9f, 0.1f, 0.5f}, {0.1f, 0.9f, 0.5f}};
  DecalBuilder builder;
  EXPECT_FALSE(ClipAndAddPolygon(builder, box, triangle, true));
  EXPECT_TRUE(builder.indices.empty());
  const MeshPosition positions[3] = {
      {0.1f, 0.1f, 0.5f, 0}, {0.9f, 0.1f, 0.5f, 0}, {0.1f, 0.9f, 0.5f, 0}};
  std::vector<uint16_t> indices;
  EXPECT_FALSE(AddTriangleIfInside(indices, box, positions, {0, 1, 2}, true));

  // The corners all sit at the centre of the box, where no plane discards or cuts them, so it is
  // their number that is refused.
  std::vector<Vector3> nonagon(kMaxClipPolygon + 1, Vector3{0.5f, 0.5f, 0.5f});
  EXPECT_FALSE(ClipAndAddPolygon(builder, UnitBox(), nonagon, true));
}

TEST(ClipAndAddPolygonTest, PositionsPast16BitIndicesMarkTheBuilderOverflowed) {
  const DecalProjector box = UnitBox();
  DecalBuilder builder;
  // Each triangle has its own x, so nothing welds and each asks for three new positions, until at
  // least three more than the limit have been asked for. Clipping is off because x soon leaves the
  // box.
  for (uint32_t t = 0; t * 3 < kMaxDecalPositions + 3; ++t) {
    const float x = static_cast<float>(t);
    const Vector3 triangle[] = {{x, 0, 0}, {x, 1, 0}, {x, 0, 1}};
    ClipAndAddPolygon(builder, box, triangle, false);
  }
  EXPECT_TRUE(builder.overflowed);
  EXPECT_LE(builder.positions.size(), kMaxDecalPositions);
  for (const uint16_t index : builder.indices) ASSERT_LT(index, builder.positions.size());
}

struct TriangleCase {
  const char* name;
  MeshPosition positions[3];
  bool clip;
  bool added;
};

// Nothing is cut here: a triangle is taken whole, or dropped when a single plane has all three
// corners outside. In the last case the corners lie beyond x = 0, x = 1 and y = 1 in turn, so no
// one plane rejects it.
TEST(AddTriangleIfInsideTest, RejectsOnlyTrianglesWhollyOutsideOnePlane) {
  const DecalProjector box = UnitBox();
  const TriangleCase cases[] = {
      {"inside", {{0.1f, 0.1f, 0.5f, 0}, {0.9f, 0.1f, 0.5f, 0}, {0.1f, 0.9f, 0.5f, 0}}, true, true},
      {"all beyond x = 1",
       {{1.1f, 0.1f, 0.5f, 0}, {1.9f, 0.1f, 0.5f, 0}, {1.1f, 0.9f, 0.5f, 0}},
       true,
       false},
      {"beyond x = 1, but not clipped",
       {{1.1f, 0.1f, 0.5f, 0}, {1.9f, 0.1f, 0.5f, 0}, {1.1f, 0.9f, 0.5f, 0}},
       false,
       true},
      {"each outside another plane",
       {{-1, 0.5f, 0.5f, 0}, {2, 0.5f, 0.5f, 0}, {0.5f, 2, 0.5f, 0}},
       true,
       true},
  };
  for (const TriangleCase& c : cases) {
    std::vector<uint16_t> indices;
    // The indices are passed out of order to show that they are stored as given, neither sorted
    // nor renumbered.
    EXPECT_EQ(AddTriangleIfInside(indices, box, c.positions, {2, 0, 1}, c.clip), c.added) << c.name;
    const std::vector<uint16_t> expected =
        c.added ? std::vector<uint16_t>{2, 0, 1} : std::vector<uint16_t>{};
    EXPECT_EQ(indices, expected) << c.name;
  }
  std::vector<uint16_t> indices;
  // Index 3 is past the three positions. The positions are those of the accepted first case, so
  // the index alone causes the refusal, and it must leave no partial triangle behind.
  EXPECT_FALSE(AddTriangleIfInside(indices, box, cases[0].positions, {0, 1, 3}, true));
  EXPECT_TRUE(indices.empty());
}

}  // namespace
}  // namespace tsr
