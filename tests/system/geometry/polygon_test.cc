#include "system/geometry/polygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tsr {
namespace {

// A U shape: a 6 x 6 square with a notch from (2, 2) up to the top between
// x = 2 and x = 4.
const Vector2 kUShape[] = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};

TEST(PolygonContainsPointTest, EvenOddWithEdgesAndVerticesInside) {
  const Polygon2D polygon = {kUShape, 8};
  struct Case {
    Vector2 point;
    bool inside;
  } const cases[] = {
      {{1, 4}, true},  {{5, 4}, true},   {{3, 1}, true},   {{3, 4}, false},  // in the notch
      {{7, 3}, false}, {{-1, 3}, false}, {{3, -1}, false}, {{3, 7}, false},
      {{6, 3}, true},                                     // on a vertical edge
      {{3, 0}, true},                                     // on a horizontal edge
      {{3, 2}, true},                                     // on the notch's horizontal edge
      {{0, 0}, true},  {{4, 6}, true},   {{2, 2}, true},  // vertices
      {{3, 6}, false},  // on the line of the top edges, inside the notch
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Polygon2D::ContainsPoint(polygon, c.point), c.inside)
        << "(" << c.point.x << ", " << c.point.y << ")";
  }
}

TEST(PolygonContainsPointTest, EmptyPolygonAndXZPlane) {
  EXPECT_FALSE(Polygon2D::ContainsPoint({kUShape, 0}, {0, 0}));

  const Vector3 square[] = {{0, 5, 0}, {4, -5, 0}, {4, 9, 4}, {0, 1, 4}};
  const Polygon3D polygon = {square, 4};
  EXPECT_TRUE(PolygonXZ::ContainsPoint(polygon, {2, 100, 2}));  // y is ignored
  EXPECT_TRUE(PolygonXZ::ContainsPoint(polygon, {4, 0, 2}));
  EXPECT_FALSE(PolygonXZ::ContainsPoint(polygon, {2, 2, 5}));
  EXPECT_FALSE(PolygonXZ::ContainsPoint({square, 0}, {2, 0, 2}));
}

struct Triangulation {
  bool ok;
  std::vector<uint32_t> indices;
};

Triangulation Triangulate3D(const std::vector<Vector3>& points) {
  std::vector<uint32_t> storage(points.size() < 3 ? 3 : 3 * (points.size() - 2), 0xEEEEEEEE);
  TriangleIndexList out = {storage.data(), 99};
  const bool ok = TriangulatePolygon({points.data(), points.size()}, out);
  storage.resize(out.count);
  return {ok, storage};
}

// The triangles as sorted index triples in sorted order: which diagonals were
// cut, whatever the order of clipping.
std::vector<std::vector<uint32_t>> TriangleSet(const std::vector<uint32_t>& indices) {
  std::vector<std::vector<uint32_t>> triangles;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    std::vector<uint32_t> triangle(indices.begin() + i, indices.begin() + i + 3);
    std::sort(triangle.begin(), triangle.end());
    triangles.push_back(triangle);
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

TEST(TriangulatePolygonTest, ClipsEarsAlongShorterDiagonals) {
  using Indices = std::vector<uint32_t>;
  // A convex quadrilateral whose diagonal 1-3 is shorter than 0-2.
  EXPECT_EQ(Triangulate3D({{0, 0, 0}, {4, 0, 0}, {5, 3, 0}, {0, 1, 0}}).indices,
            (Indices{3, 0, 1, 1, 2, 3}));
  // The same tilted out of every axis plane and wound the other way; both
  // ears of the short diagonal tie, so rounding may pick either.
  EXPECT_EQ(TriangleSet(Triangulate3D({{0, 0, 0}, {0, 1, 1}, {5, 3, 3}, {4, 0, 0}}).indices),
            TriangleSet({0, 1, 3, 1, 2, 3}));
  // With diagonal 0-2 the shorter one.
  EXPECT_EQ(Triangulate3D({{0, 0, 0}, {3, -1, 0}, {2, 2, 0}, {-1, 3, 0}}).indices,
            (Indices{0, 1, 2, 0, 2, 3}));
}

TEST(TriangulatePolygonTest, RepeatedPointsAreIgnored) {
  using Indices = std::vector<uint32_t>;
  const Triangulation middle =
      Triangulate3D({{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {5, 3, 0}, {0, 1, 0}});
  EXPECT_TRUE(middle.ok);
  EXPECT_EQ(middle.indices, (Indices{4, 0, 1, 1, 3, 4}));
  // A closing point equal to the first, in the XZ plane: the corner at the
  // repeat has no angle and must not define the projection plane.
  const Triangulation closed =
      Triangulate3D({{0, 0, 0}, {4, 0, 0}, {5, 0, 3}, {0, 0, 1}, {0, 0, 0}});
  EXPECT_TRUE(closed.ok);
  EXPECT_EQ(TriangleSet(closed.indices), TriangleSet({0, 1, 3, 1, 2, 3}));
}

TEST(TriangulatePolygonTest, ConcaveOutlineAndSmallCounts) {
  std::vector<Vector3> u_shape;
  for (const Vector2& p : kUShape) u_shape.push_back({p.x, 0, p.y});
  const Triangulation result = Triangulate3D(u_shape);
  ASSERT_TRUE(result.ok);
  ASSERT_EQ(result.indices.size(), 18u);
  // No triangle may cover the notch's centre.
  for (size_t i = 0; i < result.indices.size(); i += 3) {
    const Vector2 triangle[] = {kUShape[result.indices[i]], kUShape[result.indices[i + 1]],
                                kUShape[result.indices[i + 2]]};
    EXPECT_FALSE(Polygon2D::ContainsPoint({triangle, 3}, {3, 4})) << "triangle " << i / 3;
  }

  EXPECT_EQ(Triangulate3D({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).indices,
            (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_FALSE(Triangulate3D({{0, 0, 0}, {1, 0, 0}}).ok);
  // Repeats dropped down to three points leave one triangle; down to two,
  // nothing.
  const Triangulation three = Triangulate3D({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_TRUE(three.ok);
  EXPECT_EQ(three.indices, (std::vector<uint32_t>{0, 1, 3}));
  EXPECT_FALSE(Triangulate3D({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}).ok);
}

TEST(PolygonTriangulatorTest, TwoDimensionalPointsAndFailureFan) {
  PolygonTriangulator triangulator;
  const Vector2 square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  uint32_t storage[6];
  TriangleIndexList out = {storage, 0};
  EXPECT_TRUE(triangulator.Triangulate({square, 4}, out));
  EXPECT_EQ(out.count, 6u);

  // A self-intersecting outline: after clipping corner 4 no ear is left, and
  // the four remaining points come back as a fan from the first.
  const Vector2 crossed[] = {{4, 4}, {1, 3}, {0, 3}, {2, 4}, {4, 1}};
  uint32_t fan[9];
  TriangleIndexList fan_out = {fan, 0};
  EXPECT_FALSE(triangulator.Triangulate({crossed, 5}, fan_out));
  EXPECT_EQ(std::vector<uint32_t>(fan, fan + fan_out.count),
            (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

}  // namespace
}  // namespace tsr
