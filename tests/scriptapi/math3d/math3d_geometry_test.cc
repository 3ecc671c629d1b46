// The Math3D intersection, distance and polygon natives: the edge cases of each test, the result
// kinds they write, and a polygon count that the arrays cannot back.

#include "scriptapi/math3d/math3d_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "math3d_fixture.h"
#include "support/script/script_test_tools.h"

namespace tsr {
namespace {

// Adds the two helpers that the polygon tests share: one runs the native and returns the index
// count it reports, the other copies an integer array out for comparison.
class Math3DGeometryTest : public test::Math3DFixture {
 protected:
  // Runs PolyToTriangles and returns its result; -99 when none was written.
  int32_t Triangulate(Variable* points, int32_t count, Variable* indices) {
    Variable* result = Int(-99);
    Call(Math3D::PolyToTriangles, {points, Int(count), indices}, result);
    return result->value.i;
  }
  // Copies the whole array by its element count, including the entries that the native left alone.
  static std::vector<int32_t> IntsOf(const Variable* array) {
    const auto* ints = static_cast<const int32_t*>(array->value.pointer);
    return {ints, ints + array->GetElementCount()};
  }
};

// The result is the fraction of the way from start to end at which the segment enters the box, 0
// when it starts inside and -1 when it does not reach the box.
TEST_F(Math3DGeometryTest, RayBoxGivesTheEntryFraction) {
  const Vector3 mins{0.0f, 0.0f, 0.0f};
  const Vector3 maxs{2.0f, 2.0f, 2.0f};
  struct Case {
    const char* what;
    Vector3 start;
    Vector3 end;
    float want;
  };
  // The third case goes from x = -1 to x = 1 and meets the face at x = 0 after 1 of 2 units, hence
  // 0.5. The second ends at x = -1, one unit before that face, and the last runs at y = 3, above
  // the box top at 2.
  const Case cases[] = {
      {"start inside", {1.0f, 1.0f, 1.0f}, {5.0f, 5.0f, 5.0f}, 0.0f},
      {"stops short", {-3.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}, -1.0f},
      {"one before to one inside", {-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0.5f},
      {"passes beside", {-1.0f, 3.0f, 1.0f}, {3.0f, 3.0f, 1.0f}, -1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(
        CallFloat(Math3D::IntersectionRayBox, {Vec(c.start), Vec(c.end), Vec(mins), Vec(maxs)}),
        c.want)
        << c.what;
  }
}

// The result is the distance along the direction to the first of the two surface crossings, which
// is negative when that crossing lies behind the origin.
TEST_F(Math3DGeometryTest, RaySphereGivesSignedDistances) {
  const Vector3 centre{0.0f, 0.0f, 5.0f};
  const Vector3 forward{0.0f, 0.0f, 1.0f};
  struct Case {
    const char* what;
    Vector3 origin;
    Vector3 direction;
    float want;
  };
  // The sphere spans z = 4 to z = 6 on the axis. From z = 0 the first crossing is 4 ahead, from z
  // = 5 it is 1 behind, and from z = 10 it is 6 behind. The miss passes 3 units from the centre
  // with a radius of 1 and also gives -1, the same number as the origin at the centre.
  const Case cases[] = {
      {"ahead", {0.0f, 0.0f, 0.0f}, forward, 4.0f},
      {"origin inside", {0.0f, 0.0f, 5.0f}, forward, -1.0f},
      {"behind the origin", {0.0f, 0.0f, 10.0f}, forward, -6.0f},
      {"miss", {0.0f, 3.0f, 0.0f}, forward, -1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CallFloat(Math3D::IntersectionRaySphere,
                              {Vec(c.origin), Vec(c.direction), Vec(centre), Float(1.0f)}),
                    c.want)
        << c.what;
  }
}

TEST_F(Math3DGeometryTest, BooleanTestsTable) {
  const Vector3 o{0.0f, 0.0f, 0.0f};
  const Vector3 z{0.0f, 0.0f, 1.0f};
  const Vector3 one{1.0f, 1.0f, 1.0f};
  // The natives take this as the angle between the cone's axis and its side, so the side of this
  // cone runs along x = z.
  const float quarter = 0.7853982f;  // 45 degrees in radians
  struct Case {
    const char* what;
    ScriptNative native;
    std::vector<Variable*> args;
    int want;
  };
  // The corner case has its nearest box point at (1, 1, 1), an offset of (1, 1, 0) and so a
  // distance of sqrt(2); the extra 1e-6 absorbs rounding. The sphere short of the box is 2 away
  // with a radius of 1.9. The cylinder holds a point at z = 100 although its axis vector has
  // length 1, so that length does not cap it. For the cone, a centre at (10.5, 0, 10) lies 0.5 *
  // cos(45°), about 0.35, outside the side: a radius of 1 overlaps but is not wholly inside. At x
  // = 20 the gap is about 7.07.
  const std::vector<Case> cases = {
      {"boxes sharing a face",
       Math3D::IntersectionBoxBox,
       {Vec(o), Vec(one), Vec({1.0f, 0.0f, 0.0f}), Vec({2.0f, 1.0f, 1.0f})},
       1},
      {"boxes apart on y",
       Math3D::IntersectionBoxBox,
       {Vec(o), Vec(one), Vec({0.0f, 1.5f, 0.0f}), Vec({1.0f, 2.0f, 1.0f})},
       0},
      {"box inside box",
       Math3D::IntersectionBoxBox,
       {Vec({-5.0f, -5.0f, -5.0f}), Vec({5.0f, 5.0f, 5.0f}), Vec(o), Vec(one)},
       1},
      {"sphere touching a box corner",
       Math3D::IntersectionSphereAABB,
       {Vec({2.0f, 2.0f, 1.0f}), Float(std::sqrt(2.0f) + 1e-6f), Vec(o), Vec(one)},
       1},
      {"sphere short of a box",
       Math3D::IntersectionSphereAABB,
       {Vec({3.0f, 0.5f, 0.5f}), Float(1.9f), Vec(o), Vec(one)},
       0},
      {"point in the cylinder",
       Math3D::IntersectionPointCylinder,
       {Vec({0.5f, 0.0f, 100.0f}), Vec(o), Vec(z), Float(1.0f)},
       1},
      {"point behind the base",
       Math3D::IntersectionPointCylinder,
       {Vec({0.0f, 0.0f, -0.1f}), Vec(o), Vec(z), Float(1.0f)},
       0},
      {"point beside the cylinder",
       Math3D::IntersectionPointCylinder,
       {Vec({1.5f, 0.0f, 1.0f}), Vec(o), Vec(z), Float(1.0f)},
       0},
      {"sphere on the cone's axis",
       Math3D::IntersectionSphereCone,
       {Vec({0.0f, 0.0f, 10.0f}), Float(1.0f), Vec(o), Vec(z), Float(quarter)},
       1},
      {"sphere overlapping the cone's side",
       Math3D::IntersectionSphereCone,
       {Vec({10.5f, 0.0f, 10.0f}), Float(1.0f), Vec(o), Vec(z), Float(quarter)},
       1},
      {"sphere wholly outside the cone",
       Math3D::IntersectionSphereCone,
       {Vec({20.0f, 0.0f, 10.0f}), Float(1.0f), Vec(o), Vec(z), Float(quarter)},
       0},
      {"sphere wholly inside the cone",
       Math3D::IntersectionWholeSphereCone,
       {Vec({0.0f, 0.0f, 10.0f}), Float(1.0f), Vec(o), Vec(z), Float(quarter)},
       1},
      {"sphere across the cone's side",
       Math3D::IntersectionWholeSphereCone,
       {Vec({10.5f, 0.0f, 10.0f}), Float(1.0f), Vec(o), Vec(z), Float(quarter)},
       0},
      {"crossing segments",
       Math3D::IntersectionLineSegments,
       {Vec({-1.0f, 0.0f, 0.0f}), Vec({1.0f, 0.0f, 0.0f}), Vec({0.0f, -1.0f, 0.0f}),
        Vec({0.0f, 1.0f, 0.0f})},
       1},
      {"lines crossing beyond a segment's end",
       Math3D::IntersectionLineSegments,
       {Vec({-1.0f, 0.0f, 0.0f}), Vec({1.0f, 0.0f, 0.0f}), Vec({0.0f, 1.0f, 0.0f}),
        Vec({0.0f, 2.0f, 0.0f})},
       0},
      {"parallel overlapping segments",
       Math3D::IntersectionLineSegments,
       {Vec({0.0f, 0.0f, 0.0f}), Vec({2.0f, 0.0f, 0.0f}), Vec({1.0f, 0.0f, 0.0f}),
        Vec({3.0f, 0.0f, 0.0f})},
       0},
      {"skew segments",
       Math3D::IntersectionLineSegments,
       {Vec({-1.0f, 0.0f, 0.0f}), Vec({1.0f, 0.0f, 0.0f}), Vec({0.0f, -1.0f, 0.5f}),
        Vec({0.0f, 1.0f, 0.5f})},
       0},
  };
  // The argument block is built by hand because Call takes an initializer list and the table holds
  // vectors. The result starts at -1, so a native that writes nothing fails both the 0 and the 1
  // cases.
  for (const Case& c : cases) {
    Variable* result = NewVar(root()->boolType, 0, 1);
    result->value.i = -1;
    std::vector<void*> values(c.args.begin(), c.args.end());
    std::vector<Variable*> params(c.args.begin(), c.args.end());
    native_->result = result;
    ScriptArgs args{values.data(), params.data()};
    c.native(&args, native_);
    EXPECT_EQ(result->value.i, c.want) << c.what;
  }
  // A bool result goes only into a bool variable.
  EXPECT_EQ(CallFloat(Math3D::IntersectionBoxBox, {Vec(o), Vec(one), Vec(o), Vec(one)}), -99.0f);
}

// The segment natives clamp the nearest point to the two ends, while the line native takes a point
// and a direction and does not clamp.
TEST_F(Math3DGeometryTest, PointToLineDistances) {
  const Vector3 a{0.0f, 0.0f, 0.0f};
  const Vector3 b{4.0f, 0.0f, 0.0f};
  struct Case {
    const char* what;
    Vector3 p;
    Vector3 a;
    Vector3 b;
    float want_sq;
  };
  // Beside the middle the nearest point is (2, 0, 0), giving 3² = 9. Beyond the end it is b
  // itself: (7 - 4)² + 4² = 25. Before the start it is a: 3² + 4² = 25. With both ends equal the
  // distance is simply that to the one point, with no division by the zero length.
  const Case cases[] = {
      {"beside the middle", {2.0f, 3.0f, 0.0f}, a, b, 9.0f},
      {"beyond the end", {7.0f, 4.0f, 0.0f}, a, b, 25.0f},
      {"before the start", {-3.0f, 0.0f, 4.0f}, a, b, 25.0f},
      {"a zero-length segment", {3.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 25.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CallFloat(Math3D::PointLineSegmentDistanceSqr, {Vec(c.p), Vec(c.a), Vec(c.b)}),
                    c.want_sq)
        << c.what;
    EXPECT_FLOAT_EQ(CallFloat(Math3D::PointLineSegmentDistance, {Vec(c.p), Vec(c.a), Vec(c.b)}),
                    std::sqrt(c.want_sq))
        << c.what;
  }
  // The infinite line: no clamping, and the direction's length divides out.
  EXPECT_FLOAT_EQ(CallFloat(Math3D::PointLineDistance,
                            {Vec({7.0f, 4.0f, 0.0f}), Vec(a), Vec({-2.0f, 0.0f, 0.0f})}),
                  4.0f);
  // A zero direction defines no line, and the expected result is NaN rather than the distance to
  // the point, unlike the zero-length segment above.
  EXPECT_TRUE(std::isnan(CallFloat(Math3D::PointLineDistance,
                                   {Vec({7.0f, 4.0f, 0.0f}), Vec(a), Vec({0.0f, 0.0f, 0.0f})})));
}

// The native returns the number of indices written, three per triangle, and a polygon of n corners
// splits into n - 2 triangles.
TEST_F(Math3DGeometryTest, PolyToTrianglesCoversThePolygon) {
  Variable* triangle = Points({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  Variable* indices = Ints(3, -1);
  EXPECT_EQ(Triangulate(triangle, 3, indices), 3);
  EXPECT_EQ(IntsOf(indices), (std::vector<int32_t>{0, 1, 2}));

  // Two points enclose nothing, so the count is 0 and the index array must keep its fill.
  Variable* two = Points({{0, 0, 0}, {1, 0, 0}});
  Variable* untouched = Ints(6, -1);
  EXPECT_EQ(Triangulate(two, 2, untouched), 0);
  EXPECT_EQ(IntsOf(untouched), std::vector<int32_t>(6, -1));

  // An L-shaped hexagon: four triangles using every corner, none outside the outline.
  Variable* hexagon = Points({{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {1, 0, 1}, {1, 0, 2}, {0, 0, 2}});
  Variable* out = Ints(18, -1);
  // Six corners give 4 triangles and so 12 indices. The check is fatal because the lines below
  // slice the array at 12.
  ASSERT_EQ(Triangulate(hexagon, 6, out), 12);
  const std::vector<int32_t> got = IntsOf(out);
  // The set drops repeats, so equality means that each corner is used at least once and that no
  // index lies outside 0 to 5.
  EXPECT_EQ(std::set<int32_t>(got.begin(), got.begin() + 12),
            (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
  // The array has room for 18 indices; the 6 behind the written ones must still hold the fill.
  EXPECT_EQ(std::vector<int32_t>(got.begin() + 12, got.end()), std::vector<int32_t>(6, -1));
}

// The script passes the count separately from the arrays, so the native has to limit it to the
// points present and check the index room before it writes.
TEST_F(Math3DGeometryTest, PolyToTrianglesTrustsNoCountBeyondItsArrays) {
  const std::vector<Vector3> square = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  struct Case {
    const char* what;
    int32_t count;
    uint32_t room;
    int32_t want;
  };
  // `room` is the size of the index array. A count of 1000 is cut to the 4 points present, which
  // need 3 * (4 - 2) = 6 indices. Room for 5 is therefore one short, and the result is 0 instead
  // of a partial triangulation.
  const Case cases[] = {
      {"count beyond the points", 1000, 6, 6},  // the four points only
      {"count below the points", 3, 3, 3},      // the first three points
      {"negative count", -4, 6, 0},
      {"indices one short", 4, 5, 0},
      {"room for the triangles only", 4, 6, 6},
      {"count beyond both arrays", 1000, 5, 0},
  };
  for (const Case& c : cases) {
    Variable* indices = Ints(c.room, -1);
    EXPECT_EQ(Triangulate(Points(square), c.count, indices), c.want) << c.what;
    const std::vector<int32_t> got = IntsOf(indices);
    for (size_t i = 0; i < got.size(); ++i) {
      // Entries below the returned count must name one of the square's four points; those after it
      // must still hold -1, which also catches a partial write in the cases that expect 0.
      if (i < static_cast<size_t>(c.want)) {
        EXPECT_TRUE(got[i] >= 0 && got[i] < 4) << c.what << " index " << i;
      } else {
        EXPECT_EQ(got[i], -1) << c.what << " index " << i;
      }
    }
  }
  // More points than the cap are refused with the VM's error, before any work.
  std::vector<Vector3> circle;
  // The inclusive bound makes one point more than the limit, the 513 in the expected message.
  for (uint32_t i = 0; i <= Math3D::kMaxTriangulatedPoints; ++i) {
    // Dividing by the number of points, not by the limit, keeps the last point from falling on the
    // first.
    const float angle = 6.2831853f * static_cast<float>(i) / (Math3D::kMaxTriangulatedPoints + 1);
    circle.push_back({std::cos(angle), 0, std::sin(angle)});
  }
  const int32_t too_many = static_cast<int32_t>(circle.size());
  // 3 * 513 = 1539 entries exceed the 3 * 511 = 1533 that the triangles would need, so the refusal
  // cannot come from a lack of room.
  Variable* room = Ints(static_cast<uint32_t>(3 * circle.size()), -1);
  test::RaisedErrors raised(root());
  int32_t written = -1;
  // `written` starts at -1 and Triangulate preloads its result with -99, so the 0 checked next
  // shows that the native stored a result as well as raising the error.
  EXPECT_EQ(raised.By([&] { written = Triangulate(Points(circle), too_many, room); }),
            "Math3D.PolyToTriangles: point count 513 is above the limit 512");
  EXPECT_EQ(written, 0);
  EXPECT_EQ(IntsOf(room), std::vector<int32_t>(3 * circle.size(), -1));

  // Null arrays hold nothing.
  Variable* indices = Ints(6, -1);
  Variable* points = Points(square);
  PassNull(0, points);
  Variable* result = Int(-99);
  // The count of 4 and the room for 6 would yield 6 indices if the square were read, so the 0 is
  // due to the null marker that replaces the points.
  Call(Math3D::PolyToTriangles, {points, Int(4), indices}, result);
  EXPECT_EQ(result->value.i, 0);
}

}  // namespace
}  // namespace tsr
