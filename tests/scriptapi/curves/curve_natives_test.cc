// The curve natives of "Math3D": Curve over every curve type with and without keys, Curve3 over
// float records, the two tessellators, and the inputs they refuse.

#include "scriptapi/curves/curve_natives.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "support/checks/vector_near.h"
#include "support/script/bound_natives.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"

namespace tsr {
namespace {

constexpr int32_t kCatmullRom = 0;
constexpr int32_t kNaturalCubic = 1;
constexpr int32_t kUniformCubic = 2;
constexpr int32_t kCurveProperty2D = 3;

// The curves' tolerance unless a case gives its own.
void ExpectNear(const Vector3& got, const Vector3& want, const std::string& what,
                float tolerance = 1e-5f) {
  test::ExpectNear(got, want, tolerance, what);
}

Vector3 Lerp(const Vector3& a, const Vector3& b, float f) {
  return a + (b - a) * f;
}

class CurveNativesTest : public ::testing::Test {
 protected:
  CurveNativesTest() {
    EXPECT_TRUE(DeclareScriptContainerClasses(m_.module()));
    vectors_ = test::ContainerClass(m_.module(), "array", "array<vector>", m_.root()->vectorType);
    floats_ = test::ContainerClass(m_.module(), "array", "array<float>", m_.root()->floatType);
    funct_ = m_.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
    result_ = m_.SetResult(funct_, m_.root()->vectorType);
  }
  ~CurveNativesTest() override {
    for (Instance* array : arrays_) array->DeleteObject();
  }

  template <typename T>
  Instance* NewArray(Class* type, std::initializer_list<T> items) {
    auto* array = static_cast<ScriptContainerInstance*>(type->NewInstance(false));
    for (T item : items) array->Elements<T>().Push(item);
    arrays_.push_back(array);
    return array;
  }
  Instance* Vectors(std::initializer_list<Vector3> items) { return NewArray(vectors_, items); }
  Instance* Floats(std::initializer_list<float> items) { return NewArray(floats_, items); }
  static const GenericArray<Vector3>& ElementsOf(Instance* array) {
    return static_cast<ScriptContainerInstance*>(array)->Elements<Vector3>();
  }

  // Argument cells as the interpreter hands them over: numbers by value, objects by pointer,
  // null objects as the root's null marker.
  struct Arg {
    enum { kInt, kFloat, kObject } kind;
    int32_t i = 0;
    float f = 0.0f;
    Instance* object = nullptr;
  };
  static Arg Int(int32_t i) { return {Arg::kInt, i, 0.0f, nullptr}; }
  static Arg Float(float f) { return {Arg::kFloat, 0, f, nullptr}; }
  static Arg Object(Instance* object) { return {Arg::kObject, 0, 0.0f, object}; }

  void Call(ScriptNative native, std::initializer_list<Arg> args) {
    std::deque<ScriptValue> cells;
    std::vector<void*> values;
    std::vector<Variable*> params;
    for (const Arg& arg : args) {
      ScriptValue& cell = cells.emplace_back();
      cell.bits = 0;
      if (arg.kind == Arg::kInt) cell.i = arg.i;
      if (arg.kind == Arg::kFloat) cell.f = arg.f;
      if (arg.kind == Arg::kObject) cell.pointer = arg.object;
      const bool null_object = arg.kind == Arg::kObject && arg.object == nullptr;
      values.push_back(null_object ? static_cast<void*>(m_.root()->nullArg) : &cell);
      params.push_back(nullptr);
    }
    ScriptArgs script_args{values.data(), params.data()};
    native(&script_args, funct_);
  }
  Vector3 Result() const { return *static_cast<const Vector3*>(result_->value.pointer); }

  Vector3 Curve(int32_t type, float t, Instance* points, Instance* keys = nullptr) {
    Call(Math3D::Curve, {Int(type), Float(t), Object(points), Object(keys)});
    return Result();
  }
  Vector3 Curve3(int32_t type, float t, Instance* records, int32_t index,
                 Instance* keys = nullptr) {
    Call(Math3D::Curve3, {Int(type), Float(t), Object(records), Int(index), Object(keys)});
    return Result();
  }
  GenericArray<Vector3> Tessellate(ScriptNative native, Instance* points, Instance* second,
                                   float tolerance, int32_t max_points) {
    Instance* output = Vectors({});
    Call(native,
         {Object(points), Object(second), Float(tolerance), Int(max_points), Object(output)});
    return ElementsOf(output);
  }

  test::ScriptModule m_;
  Class* vectors_ = nullptr;
  Class* floats_ = nullptr;
  Funct* funct_ = nullptr;
  Variable* result_ = nullptr;
  std::vector<Instance*> arrays_;
};

TEST_F(CurveNativesTest, BindsTheFourNativesInOrder) {
  Class* math = m_.AddClass("Math3D");
  BindCurveNatives(m_.module(), math);
  test::ExpectNativesInOrder(math, {
                                       {"Curve", Math3D::Curve},
                                       {"Curve3", Math3D::Curve3},
                                       {"TessellateBezierSpline", Math3D::TessellateBezierSpline},
                                       {"TessellateHermiteSpline", Math3D::TessellateHermiteSpline},
                                   });
}

// With P0 = P1 and P2 = P3 the Catmull-Rom basis reduces to this blend of the segment's ends.
float EndSegmentBlend(float u) {
  return 0.5f * u + 1.5f * u * u - u * u * u;
}

TEST_F(CurveNativesTest, CatmullRomWithImplicitKeysSpansTheCurveOverZeroToOne) {
  const Vector3 a{0, 0, 0};
  const Vector3 b{2, 4, 6};
  Instance* two = Vectors({a, b});
  ExpectNear(Curve(kCatmullRom, 0.0f, two), a, "t 0");
  ExpectNear(Curve(kCatmullRom, 0.25f, two), Lerp(a, b, EndSegmentBlend(0.25f)), "t 0.25");
  ExpectNear(Curve(kCatmullRom, 1.0f, two), b, "t 1");
  ExpectNear(Curve(kCatmullRom, 3.0f, two), b, "t 3");

  Instance* five = Vectors({{0, 0, 0}, {1, 5, 0}, {2, 7, 0}, {3, 5, 0}, {4, 9, 0}});
  ExpectNear(Curve(kCatmullRom, 0.5f, five), {2, 7, 0}, "five points, t 0.5");
  // From t = 1 on, the fraction is held at 0.999999: just before the last point.
  const Vector3 held = Curve(kCatmullRom, 2.0f, five);
  ExpectNear(held, {4, 9, 0}, "five points, t 2", 1e-3f);
  EXPECT_LT(held.x, 4.0f);
}

TEST_F(CurveNativesTest, CatmullRomKeysInsideTheUnitRangeGetVirtualEnds) {
  const Vector3 a{1, 0, 0};
  const Vector3 b{3, 2, 0};
  Instance* points = Vectors({a, b});
  Instance* keys = Floats({0.2f, 0.8f});
  ExpectNear(Curve(kCatmullRom, 0.1f, points, keys), a, "below the first key");
  ExpectNear(Curve(kCatmullRom, 0.8f, points, keys), b, "at the last key");
  ExpectNear(Curve(kCatmullRom, 0.9f, points, keys), b, "past the last key");
  // Between them t is a key in 0 ... 1 with the virtual points repeating the ends.
  ExpectNear(Curve(kCatmullRom, 0.5f, points, keys), Lerp(a, b, 0.5f), "t 0.5");
  ExpectNear(Curve(kCatmullRom, 0.3f, points, keys), Lerp(a, b, EndSegmentBlend(1.0f / 6)),
             "t 0.3");
}

TEST_F(CurveNativesTest, KeysSortThePointsAndEqualKeysKeepInputOrder) {
  const Vector3 a{0, 1, 0};
  const Vector3 b{0, 2, 0};
  const Vector3 c{0, 3, 0};
  // Given as c, a, b with keys 1, 0, 1: sorted a, c, b (c was given before b).
  Instance* points = Vectors({c, a, b});
  Instance* keys = Floats({1.0f, 0.0f, 1.0f});
  ExpectNear(Curve(kCatmullRom, 0.0f, points, keys), a, "first");
  ExpectNear(Curve(kCatmullRom, 1.0f, points, keys), b, "last");

  // A key span below 1e-6 gives the segment's first point instead of dividing by it: keys 2
  // and 2.0000005 are two floats apart, and t one float above 0.5 lands between them.
  const Vector3 p{5, 0, 0};
  const Vector3 q{9, 0, 0};
  Instance* close = Vectors({{0, 0, 0}, p, q, {4, 0, 0}});
  Instance* close_keys = Floats({0.0f, 2.0f, 2.0000005f, 4.0f});
  ExpectNear(Curve(kCatmullRom, 0.50000006f, close, close_keys), p, "short span");
}

TEST_F(CurveNativesTest, KeysOfAnotherCountAreDroppedWithAWarning) {
  const uint32_t first_line = GetLogHistory().GetEntryCount();
  Instance* points = Vectors({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  ExpectNear(Curve(kCatmullRom, 0.5f, points, Floats({0.0f, 0.1f})), {2, 0, 0}, "implicit");
  EXPECT_NE(test::LogTextSince(first_line)
                .find("Curve: point array and knot array are not of the same size, using "
                      "implicit knots"),
            std::string::npos);
}

TEST_F(CurveNativesTest, CurveProperty2DKeysThePointsByX) {
  Instance* points = Vectors({{2, 20, 0}, {3, 30, 0}, {1, 10, 0}});
  ExpectNear(Curve(kCurveProperty2D, 0.0f, points), {1, 10, 0}, "smallest x first");
  ExpectNear(Curve(kCurveProperty2D, 5.0f, points), {3, 30, 0}, "largest x last");
  // The same points unkeyed keep their given order.
  ExpectNear(Curve(kCatmullRom, 0.0f, points), {2, 20, 0}, "catmull-rom");
  // Given keys win over the x coordinates.
  ExpectNear(Curve(kCurveProperty2D, 0.0f, points, Floats({0.0f, 1.0f, 2.0f})), {2, 20, 0},
             "given keys");
}

TEST_F(CurveNativesTest, NaturalAndUniformCubics) {
  const Vector3 a{1, 2, 3};
  const Vector3 b{5, -2, 7};
  Instance* two = Vectors({a, b});
  for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
    ExpectNear(Curve(kNaturalCubic, t, two), Lerp(a, b, t), "natural, t " + std::to_string(t));
  }
  ExpectNear(Curve(kNaturalCubic, -3.0f, two), a, "natural before the start");
  ExpectNear(Curve(kNaturalCubic, 1e30f, two), b, "natural far past the end");

  Instance* four = Vectors({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}});
  // Segment 1 at u = 0.5 with a = 2, b = -3, c = 2 in x and a = 2, b = -3, c = 0 in y.
  ExpectNear(Curve(kUniformCubic, 0.5f, four), {1.5f, 0.5f, 0}, "uniform, t 0.5");
  ExpectNear(Curve(kUniformCubic, 0.0f, four), {0, 0, 0}, "uniform, t 0");
  ExpectNear(Curve(kUniformCubic, 1.0f, four), {3, 1, 0}, "uniform, t 1");
  ExpectNear(Curve(kUniformCubic, 7.0f, four), {3, 1, 0}, "uniform, t 7");
}

TEST_F(CurveNativesTest, DegenerateInputs) {
  const Vector3 only{4, 5, 6};
  Instance* one = Vectors({only});
  // A single point is the curve of every type, not a read before the point list.
  for (int32_t type : {kCatmullRom, kNaturalCubic, kUniformCubic, kCurveProperty2D}) {
    ExpectNear(Curve(type, 0.5f, one), only, "one point, type " + std::to_string(type));
  }
  const Vector3 zero{0, 0, 0};
  Instance* two = Vectors({{1, 1, 1}, {2, 2, 2}});
  ExpectNear(Curve(kCatmullRom, 0.5f, Vectors({})), zero, "no point");
  ExpectNear(Curve(kCatmullRom, 0.5f, nullptr), zero, "null points");
  ExpectNear(Curve(4, 0.5f, two), zero, "type 4");
  ExpectNear(Curve(-1, 0.5f, two), zero, "type -1");

  // A result variable that is no vector is left alone.
  result_ = m_.SetResult(funct_, m_.root()->floatType);
  result_->value.f = 7.0f;
  Call(Math3D::Curve, {Int(kCatmullRom), Float(0.5f), Object(two), Object(nullptr)});
  EXPECT_EQ(result_->value.f, 7.0f);
}

TEST_F(CurveNativesTest, Curve3ReadsOneCurveOfFourFloatRecords) {
  // Records {key, curve 0, curve 1, curve 2}.
  Instance* records = Floats({0.0f, 1.0f, 2.0f, 3.0f, 1.0f, 5.0f, 6.0f, 7.0f});
  ExpectNear(Curve3(kCatmullRom, 0.0f, records, 1), {0, 2, 0}, "curve 1 at 0");
  ExpectNear(Curve3(kCatmullRom, 1.0f, records, 2), {1, 7, 0}, "curve 2 at 1");
  ExpectNear(Curve3(kCurveProperty2D, 0.0f, records, 0), {0, 1, 0}, "keyed by the record keys");

  // Two keys for two records are used: keys 0.2 and 0.8 hold the first point up to 0.2.
  ExpectNear(Curve3(kCatmullRom, 0.15f, records, 0, Floats({0.2f, 0.8f})), {0, 1, 0}, "given keys");
  const uint32_t first_line = GetLogHistory().GetEntryCount();
  Instance* eight_keys = Floats({0.2f, 0.8f, 0, 0, 0, 0, 0, 0});
  ExpectNear(Curve3(kCatmullRom, 0.15f, records, 0, eight_keys),
             Lerp({0, 1, 0}, {1, 5, 0}, EndSegmentBlend(0.15f)), "implicit keys");
  EXPECT_NE(test::LogTextSince(first_line)
                .find("Curve3: point array and knot array are not of "
                      "the same size, using implicit knots"),
            std::string::npos);

  // A partial record at the end is not read.
  Instance* ragged = Floats({0.0f, 1.0f, 2.0f, 3.0f, 1.0f, 5.0f, 6.0f, 7.0f, 9.0f, 9.0f});
  ExpectNear(Curve3(kCatmullRom, 1.0f, ragged, 0), {1, 5, 0}, "ragged");

  for (int32_t index : {3, -1}) {
    const uint32_t line = GetLogHistory().GetEntryCount();
    ExpectNear(Curve3(kCatmullRom, 0.5f, records, index), {0, 0, 0}, "bad index");
    EXPECT_NE(test::LogTextSince(line).find("Curve3: curve index is " + std::to_string(index) +
                                            " but must be from 0 to 2"),
              std::string::npos);
  }
}

TEST_F(CurveNativesTest, StraightBezierGivesStartMidpointAndEnd) {
  const Vector3 a{0, 0, 0};
  const Vector3 b{3, 6, 9};
  Instance* points = Vectors({a, b});
  Instance* controls = Vectors({Lerp(a, b, 1.0f / 3), Lerp(a, b, 2.0f / 3)});
  const GenericArray<Vector3> flat =
      Tessellate(Math3D::TessellateBezierSpline, points, controls, 0.01f, 16);
  ASSERT_EQ(flat.Count(), 3u);
  ExpectNear(flat[0], a, "start");
  ExpectNear(flat[1], Lerp(a, b, 0.5f), "midpoint");
  ExpectNear(flat[2], b, "end");

  // Tolerance 0 never finds a piece flat: the stack fills and the segment becomes its chord.
  const GenericArray<Vector3> chord =
      Tessellate(Math3D::TessellateBezierSpline, points, controls, 0.0f, 16);
  ASSERT_EQ(chord.Count(), 2u);
  ExpectNear(chord[0], a, "chord start");
  ExpectNear(chord[1], b, "chord end");
}

TEST_F(CurveNativesTest, TessellationJoinsSegmentsAndAppends) {
  // An arc-like Hermite spline through three points.
  Instance* points = Vectors({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  Instance* tangents = Vectors({{0, 2, 0}, {2, 0, 0}, {0, -2, 0}});
  const GenericArray<Vector3> fine =
      Tessellate(Math3D::TessellateHermiteSpline, points, tangents, 0.001f, 64);
  ASSERT_GT(fine.Count(), 5u);
  ExpectNear(fine[0], {0, 0, 0}, "start");
  ExpectNear(fine[fine.Count() - 1], {2, 0, 0}, "end");
  uint32_t middle_seen = 0;
  for (uint32_t i = 1; i < fine.Count(); ++i) {
    EXPECT_GT(fine[i].x, fine[i - 1].x) << "in increasing order, each point once: " << i;
    if (fine[i].x == 1.0f && fine[i].y == 1.0f) ++middle_seen;
  }
  EXPECT_EQ(middle_seen, 1u);

  // maxPoints 2: every segment gives its start and end point; the output keeps what it held.
  Instance* output = Vectors({{7, 7, 7}});
  Call(Math3D::TessellateHermiteSpline,
       {Object(points), Object(tangents), Float(0.001f), Int(2), Object(output)});
  const GenericArray<Vector3>& coarse = ElementsOf(output);
  ASSERT_EQ(coarse.Count(), 4u);
  ExpectNear(coarse[0], {7, 7, 7}, "kept");
  ExpectNear(coarse[1], {0, 0, 0}, "first");
  ExpectNear(coarse[2], {1, 1, 0}, "shared");
  ExpectNear(coarse[3], {2, 0, 0}, "last");

  // The Bézier form joins its segments the same way.
  Instance* controls = Vectors({{0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 0}});
  EXPECT_EQ(Tessellate(Math3D::TessellateBezierSpline, points, controls, 0.5f, 2).Count(), 3u);
}

TEST_F(CurveNativesTest, TessellationRefusesIncompleteInput) {
  Instance* three = Vectors({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  Instance* four_controls = Vectors({{0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {2, 1, 0}});
  Instance* three_controls = Vectors({{0, 1, 0}, {1, 1, 0}, {1, 1, 0}});
  Instance* two_tangents = Vectors({{0, 1, 0}, {1, 0, 0}});
  Instance* one = Vectors({{0, 0, 0}});
  struct Case {
    const char* what;
    ScriptNative native;
    Instance* points;
    Instance* second;
    int32_t max_points;
  };
  const Case cases[] = {
      {"bezier, maxPoints 1", Math3D::TessellateBezierSpline, three, four_controls, 1},
      {"bezier, maxPoints -5", Math3D::TessellateBezierSpline, three, four_controls, -5},
      {"bezier, one point", Math3D::TessellateBezierSpline, one, four_controls, 8},
      {"bezier, null points", Math3D::TessellateBezierSpline, nullptr, four_controls, 8},
      {"bezier, short controls", Math3D::TessellateBezierSpline, three, three_controls, 8},
      {"bezier, null controls", Math3D::TessellateBezierSpline, three, nullptr, 8},
      {"hermite, maxPoints 0", Math3D::TessellateHermiteSpline, three, four_controls, 0},
      {"hermite, short tangents", Math3D::TessellateHermiteSpline, three, two_tangents, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tessellate(c.native, c.points, c.second, 0.01f, c.max_points).Count(), 0u) << c.what;
  }
  // The same arrays complete are accepted.
  EXPECT_GT(Tessellate(Math3D::TessellateBezierSpline, three, four_controls, 0.01f, 8).Count(), 0u);
}

// A curve's points are copied and keyed on every call: more than the cap are refused with the
// VM's error and the zero vector. Up to the cap, keys in any order sort the points quickly.
TEST_F(CurveNativesTest, CurvesKeepWithinThePointCap) {
  using Math3D::kMaxCurvePoints;
  Instance* points = Vectors({});
  Instance* keys = Floats({});
  Instance* records = Floats({});
  for (uint32_t i = 0; i < kMaxCurvePoints; ++i) {
    const auto x = static_cast<float>(i);
    static_cast<ScriptContainerInstance*>(points)->Elements<Vector3>().Push(Vector3{x, 0, 0});
    // Descending: each point goes before all the others so far.
    static_cast<ScriptContainerInstance*>(keys)->Elements<float>().Push(
        static_cast<float>(kMaxCurvePoints - 1 - i));
    for (float value : {x, x, 1.0f, 2.0f}) {
      static_cast<ScriptContainerInstance*>(records)->Elements<float>().Push(value);
    }
  }
  test::RaisedErrors raised(m_.root());
  Vector3 first{};
  Vector3 last{};
  EXPECT_EQ(raised.By([&] {
    first = Curve(kCatmullRom, 0.0f, points, keys);
    last = Curve(kCatmullRom, kMaxCurvePoints - 1.0f, points, keys);  // t at the last key
  }),
            "");
  ExpectNear(first, {kMaxCurvePoints - 1.0f, 0, 0}, "the point of key 0");
  ExpectNear(last, {0, 0, 0}, "the point of the last key");

  static_cast<ScriptContainerInstance*>(points)->Elements<Vector3>().Push(Vector3{1, 1, 1});
  for (float value : {1.0f, 1.0f, 1.0f, 1.0f}) {
    static_cast<ScriptContainerInstance*>(records)->Elements<float>().Push(value);
  }
  Vector3 refused{7, 7, 7};
  EXPECT_EQ(raised.By([&] { refused = Curve(kNaturalCubic, 0.5f, points); }),
            "Math3D.Curve: point count 65537 is above the limit 65536");
  ExpectNear(refused, {0, 0, 0}, "Curve refused");
  refused = {7, 7, 7};
  EXPECT_EQ(raised.By([&] { refused = Curve3(kUniformCubic, 0.5f, records, 1); }),
            "Math3D.Curve3: point count 65537 is above the limit 65536");
  ExpectNear(refused, {0, 0, 0}, "Curve3 refused");
}

// maxPoints comes from the script: above the cap the call is refused with the VM's error before
// any work, and a call whose segments together would evaluate the curve too often stops with
// the same error, the output as it was.
TEST_F(CurveNativesTest, TessellationKeepsWithinItsCaps) {
  using Math3D::kMaxTessellationEvaluations;
  using Math3D::kMaxTessellationPoints;
  const Vector3 a{0, 0, 0};
  const Vector3 b{3, 6, 9};
  Instance* points = Vectors({a, b});
  Instance* controls = Vectors({Lerp(a, b, 1.0f / 3), Lerp(a, b, 2.0f / 3)});
  test::RaisedErrors raised(m_.root());
  for (int32_t max_points : {kMaxTessellationPoints + 1, INT32_MAX}) {
    uint32_t count = 1;
    EXPECT_EQ(raised.By([&] {
      count =
          Tessellate(Math3D::TessellateBezierSpline, points, controls, 0.0f, max_points).Count();
    }),
              "Math3D.TessellateBezierSpline: maxPoints " + std::to_string(max_points) +
                  " is above the limit 65536");
    EXPECT_EQ(count, 0u);
  }
  // At the cap a segment subdivides as deep as the cap lets it.
  uint32_t count = 0;
  EXPECT_EQ(raised.By([&] {
    count =
        Tessellate(Math3D::TessellateBezierSpline, points, controls, 0.0f, kMaxTessellationPoints)
            .Count();
  }),
            "");
  EXPECT_GE(count, 2u);
  EXPECT_LE(count, static_cast<uint32_t>(kMaxTessellationPoints));

  // Each segment at tolerance 0 subdivides to the cap; enough of them pass the call's budget.
  Instance* many = Vectors({});
  Instance* tangents = Vectors({});
  const uint32_t segments = kMaxTessellationEvaluations / kMaxTessellationPoints + 1;
  for (uint32_t i = 0; i <= segments; ++i) {
    static_cast<ScriptContainerInstance*>(many)->Elements<Vector3>().Push(
        Vector3{static_cast<float>(i), 0, 0});
    static_cast<ScriptContainerInstance*>(tangents)->Elements<Vector3>().Push(Vector3{1, 0, 0});
  }
  Instance* output = Vectors({{7, 7, 7}});
  EXPECT_EQ(raised.By([&] {
    Call(Math3D::TessellateHermiteSpline, {Object(many), Object(tangents), Float(0.0f),
                                           Int(kMaxTessellationPoints), Object(output)});
  }),
            "Math3D.TessellateHermiteSpline: curve evaluations would pass the limit 4194304");
  ASSERT_EQ(ElementsOf(output).Count(), 1u);
  ExpectNear(ElementsOf(output)[0], {7, 7, 7}, "kept");
}

}  // namespace
}  // namespace tsr
