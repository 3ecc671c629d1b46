// The "Math2D" natives: what the registrator binds, the triangle and winding tests in the XZ
// plane, and the polygon tests over script arrays.

#include "scriptapi/math/math2d_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "math_native_fixture.h"
#include "support/script/bound_natives.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

using test::ScriptArrayVars;

constexpr int32_t kClockwise = 0;
constexpr int32_t kCounterclockwise = 1;
constexpr int32_t kInvalid = 2;

class Math2DApiTest : public test::MathNativeFixture {
 protected:
  Variable* VectorArray(const std::vector<Vector3>& points) {
    Variable* array = arrays_.Make(root()->vectorType, "array<vector>");
    for (const Vector3& p : points) ScriptArrayVars::Elements<Vector3>(array).Push(p);
    return array;
  }
  Variable* FloatArray(const std::vector<float>& values) {
    Variable* array = arrays_.Make(root()->floatType, "array<float>");
    for (float value : values) ScriptArrayVars::Elements<float>(array).Push(value);
    return array;
  }
  Variable* Vec(const Vector3& v) { return MathNativeFixture::Vec(v.x, v.y, v.z); }
};

TEST_F(Math2DApiTest, RegistratorBindsTheFourNativesInOrder) {
  EXPECT_EQ(API::Math2DRegistrator.scriptClass, math2d_);
  test::ExpectNativesInOrder(math2d_, {
                                          {"IsPointInPolygonXZ", Math2D::IsPointInPolygonXZ},
                                          {"IsPointInTriangleXZ", Math2D::IsPointInTriangleXZ},
                                          {"IsPointInPolygon", Math2D::IsPointInPolygon},
                                          {"TriangleWindingXZ", Math2D::TriangleWindingXZ},
                                      });
}

TEST_F(Math2DApiTest, PointInTriangleXZ) {
  const Vector3 a{0, 0, 0};
  const Vector3 b{4, 0, 0};
  const Vector3 c{0, 0, 4};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vector3 a, b, c, p;
    int32_t inside;
  };
  const Case cases[] = {
      {a, b, c, {1, 0, 1}, 1},
      {c, b, a, {1, 0, 1}, 1},   // either winding
      {a, b, c, {1, 50, 1}, 1},  // y plays no part
      {a, b, c, {3, 0, 3}, 0},
      {a, b, c, {-0.5f, 0, 1}, 0},
      {a, b, c, {2, 0, 2}, 1},  // on an edge: ratio 1
      {a, b, c, {4, 0, 0}, 1},  // on a corner
      // Without area every point counts as inside.
      {a, {2, 0, 0}, {4, 0, 0}, {100, 0, -100}, 1},
      {a, a, a, {5, 0, 5}, 1},
      {a, {2, 7, 0}, {4, -3, 0}, {1, 0, 9}, 1},  // collinear in XZ whatever y says
      {a, b, {nan, 0, 4}, {100, 0, 100}, 1},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(CallBool(math2d_, "IsPointInTriangleXZ", {Vec(t.a), Vec(t.b), Vec(t.c), Vec(t.p)}),
              t.inside)
        << "p " << t.p.x << " " << t.p.z << " c " << t.c.x << " " << t.c.z;
  }
}

TEST_F(Math2DApiTest, TriangleWindingXZ) {
  const Vector3 a{0, 0, 0};
  const Vector3 b{0, 0, 1};
  const Vector3 c{1, 0, 0};
  struct Case {
    Vector3 a, b, c;
    int32_t winding;
  };
  const Case cases[] = {
      {a, b, c, kClockwise},
      {b, c, a, kClockwise},
      {a, c, b, kCounterclockwise},
      {{0, 5, 0}, {0, -5, 1}, {1, 9, 0}, kClockwise},  // y plays no part
      {a, {1, 0, 1}, {3, 0, 3}, kInvalid},             // collinear
      {a, a, c, kInvalid},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(CallInt(math2d_, "TriangleWindingXZ", {Vec(t.a), Vec(t.b), Vec(t.c)}), t.winding)
        << t.b.x << " " << t.b.z << " / " << t.c.x << " " << t.c.z;
  }
  // The result is an int: a float result variable stays as it was.
  Variable* result = Result(root()->floatType);
  Call(math2d_, "TriangleWindingXZ", {Vec(a), Vec(b), Vec(c)}, result);
  EXPECT_EQ(result->value.i, kUnwritten);
}

TEST_F(Math2DApiTest, PointInPolygonXZ) {
  // A square in XZ whose corners lie at different heights.
  Variable* square = VectorArray({{0, 1, 0}, {4, -2, 0}, {4, 3, 4}, {0, 0, 4}});
  struct Case {
    Vector3 p;
    int32_t inside;
  };
  const Case cases[] = {
      {{2, 100, 2}, 1}, {{5, 0, 2}, 0}, {{2, 0, -1}, 0}, {{4, 0, 2}, 1},  // on an edge
  };
  for (const Case& t : cases) {
    EXPECT_EQ(CallBool(math2d_, "IsPointInPolygonXZ", {square, Vec(t.p)}), t.inside)
        << t.p.x << " " << t.p.z;
  }

  // An empty array, a null argument and an array of floats hold no point.
  const Vector3 centre{2, 0, 2};
  EXPECT_EQ(CallBool(math2d_, "IsPointInPolygonXZ", {VectorArray({}), Vec(centre)}), 0);
  Variable* none = arrays_.Make(root()->vectorType, "array<vector>");
  none->ClearValue(none);
  EXPECT_EQ(CallBool(math2d_, "IsPointInPolygonXZ", {none, Vec(centre)}), 0);
  Variable* floats = FloatArray({0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4});
  EXPECT_EQ(CallBool(math2d_, "IsPointInPolygonXZ", {floats, Vec(centre)}), 0);
}

TEST_F(Math2DApiTest, PointInPolygonOfFloatPairs) {
  Variable* triangle = FloatArray({0, 0, 4, 0, 0, 4});
  auto inside = [this](Variable* polygon, float x, float y) {
    return CallBool(math2d_, "IsPointInPolygon", {polygon, Float(x), Float(y)});
  };
  EXPECT_EQ(inside(triangle, 1, 1), 1);
  EXPECT_EQ(inside(triangle, 3, 3), 0);
  EXPECT_EQ(inside(triangle, 2, 0), 1);  // on an edge

  // Five floats are two points, a segment: the odd float is not read as a third point, even
  // when the storage behind it still holds the 4 that would close the triangle again.
  ScriptArrayVars::Elements<float>(triangle).PopBack();
  EXPECT_EQ(inside(triangle, 1, 1), 0);
  EXPECT_EQ(inside(triangle, 2, 0), 1);

  // An array of vectors is no array of floats.
  EXPECT_EQ(inside(VectorArray({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}), 1, 1), 0);
}

}  // namespace
}  // namespace tsr
