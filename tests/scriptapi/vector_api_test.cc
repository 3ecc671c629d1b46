// The methods of "vector": what the registrator binds, lengths at their thresholds, angle
// conversions and their round trips, matrix transforms, the quaternion, angle mapping with its
// exception, the text forms, the result rules, and one script calling a method on a vector that
// a direct native built.

#include "scriptapi/vector_api.h"
#include "scriptapi/basic_types/common_types.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/interpreter_fixture.h"
#include "script/natives/direct_native.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "support/checks/vector_near.h"
#include "support/script/bound_natives.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

using test::ExpectNear;
using test::ScriptModule;

// How the scripts declare the methods: parameter kinds ('v' vector, 'f' float, 'b' bool,
// 'q' float[4], '3' vector[3], '4' vector[4]) and the result ('v', 'f', 's' string, '-' none).
struct Signature {
  // Doubles as the lookup key for Method and as the name expected from the registrator, so it must
  // match the bound name exactly.
  const char* name;
  const char* params;
  // With '-' no result variable is set, so such a method hands its output back through its
  // parameters: Normalize through the vector itself, QuatFromAngles through the float array.
  char result;
};
// The row order matters: the registrator test expects the natives in exactly this sequence, while
// the fixture merely declares one method per row. A new native needs its row at the matching
// place.
constexpr Signature kSignatures[] = {
    {"Normalize", "v", '-'},       {"NormalizeSize", "v", 'f'},  {"Normalized", "v", 'v'},
    {"Length", "v", 'f'},          {"LengthSq", "v", 'f'},       {"Distance", "vv", 'f'},
    {"DistanceXZ", "vv", 'f'},     {"DistanceSq", "vv", 'f'},    {"DistanceSqXZ", "vv", 'f'},
    {"Perpend", "v", 'v'},         {"Direction", "vv", 'v'},     {"Dot", "vv", 'f'},
    {"DotXZ", "vv", 'f'},          {"MapAngles", "vfff", 'v'},   {"ToYaw", "v", 'f'},
    {"FromYaw", "f", 'v'},         {"VectorToAngles", "v", 'v'}, {"AnglesToVector", "v", 'v'},
    {"QuatFromAngles", "vq", '-'}, {"Multiply4", "v4", 'v'},     {"Multiply3", "v3", 'v'},
    {"InvMultiply4", "v4", 'v'},   {"InvMultiply3", "v3", 'v'},  {"Lerp", "vvf", 'v'},
    {"ToString", "vb", 's'},
};

using Arg = std::variant<Vector3, float, bool, Matrix33, Matrix34>;

// Gives each test its own script module with a fully declared and bound "vector" class. Tests fill
// the parameter variables of a method, run its bound code, and then read either the result
// variable or the parameters that the native changed.
class VectorApiTest : public ::testing::Test {
 protected:
  // The class and its methods have to exist before Link runs, since binding looks for them in the
  // module. The check is EXPECT because the fatal ASSERT macros return from the function and
  // cannot be used in a constructor.
  VectorApiTest() {
    vector_ = m_.AddClass("vector");
    for (const Signature& signature : kSignatures) Declare(signature);
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    EXPECT_TRUE(API::VectorAPIRegistrator.Link(args));
  }

  // Builds one method from its row, pushing parameters left to right so that their index equals
  // the argument index the native reads. Being static, the method takes its vector as an ordinary
  // first parameter instead of through an instance.
  void Declare(const Signature& signature) {
    ScriptContext* root = m_.root();
    Funct* funct = m_.AddMethod(vector_, signature.name, FUNC_NATIVE | FUNC_STATIC);
    for (const char* kind = signature.params; *kind != '\0'; ++kind) {
      switch (*kind) {
        case 'v':
          m_.AddParam(funct, root->vectorType, 0, "v");
          break;
        case 'f':
          m_.AddParam(funct, root->floatType, 0, "f");
          break;
        case 'b':
          m_.AddParam(funct, root->boolType, 0, "b");
          break;
        default:
          // A letter without a case of its own lands here, and AddArrayParam treats whatever is
          // neither 'q' nor '3' as a vector[4].
          AddArrayParam(funct, *kind);
          break;
      }
    }
    if (signature.result == 'v') m_.SetResult(funct, root->vectorType);
    if (signature.result == 'f') m_.SetResult(funct, root->floatType);
    if (signature.result == 's') m_.SetResult(funct, root->stringType);
  }
  void AddArrayParam(Funct* funct, char kind) {
    ScriptContext* root = m_.root();
    Variable* param =
        kind == 'q' ? m_.module()->NewVariable(root->floatType, VAR_STATIC_ARRAY, 4, true, "q")
                    : m_.module()->NewVariable(root->vectorType, 0, kind == '3' ? 3 : 4, true, "m");
    funct->variables.Push(param);
    // This path pushes the variable itself instead of going through AddParam, so the count must be
    // raised by hand. Call loops up to paramCount and would otherwise drop the array argument.
    ++funct->paramCount;
  }

  // Callers use the pointer without checking it, so the name must be one of kSignatures.
  Funct* Method(const char* name) {
    const int32_t index = vector_->FindFunctionIndex(name);
    EXPECT_GE(index, 0) << name;
    return index >= 0 ? vector_->functions[static_cast<uint32_t>(index)] : nullptr;
  }
  // Stores one argument in the variable's own cell. The kind of the variable is not checked, so
  // the argument must match the signature letter: Matrix33 for '3', Matrix34 for '4'.
  static void Put(Variable* param, const Arg& arg) {
    if (const auto* f = std::get_if<float>(&arg)) {
      param->value.f = *f;
    } else if (const auto* b = std::get_if<bool>(&arg)) {
      // The cell is reused from call to call, so it is cleared whole before the flag goes in and
      // no bits of an earlier value can linger beside it.
      param->value.bits = 0;
      param->value.u = *b ? 1 : 0;
    } else {
      std::visit(
          [&](const auto& value) {
            // std::visit instantiates the lambda for float and bool as well. Both were handled
            // above, so for them the body is compiled empty; the structs are copied byte for byte.
            if constexpr (!std::is_arithmetic_v<std::decay_t<decltype(value)>>) {
              std::memcpy(CellFloats(param), &value, sizeof(value));
            }
          },
          arg);
    }
  }
  // Calls the bound entry with the method's parameter variables as cells.
  Funct* Call(const char* name, const std::vector<Arg>& args) {
    Funct* funct = Method(name);
    std::vector<void*> values;
    std::vector<Variable*> params;
    // Parameters beyond the given arguments keep what they hold (out arrays among them).
    for (uint32_t i = 0; i < funct->paramCount; ++i) {
      Variable* param = funct->variables[i];
      if (i < args.size()) Put(param, args[i]);
      // The same variable serves as argument cell and as declared parameter. That is why an
      // in-place change by the native can be read back later with ParamVector.
      values.push_back(param);
      params.push_back(param);
    }
    // Holds bare pointers into the two local vectors, which must therefore stay alive and
    // unresized until the native returns.
    ScriptArgs script_args{values.data(), params.data()};
    reinterpret_cast<ScriptNative>(funct->code)(&script_args, funct);
    return funct;
  }
  // Overwriting the result first keeps a value from an earlier call from passing as the new one.
  // If the native stores nothing, each component reads as about 3.39e38, a finite number that
  // fails the comparisons.
  Vector3 CallVector(const char* name, const std::vector<Arg>& args) {
    Funct* funct = Method(name);
    std::memset(CellFloats(funct->result), 0x7F, 12);  // a marker no native writes
    Call(name, args);
    Vector3 out;
    std::memcpy(&out, CellFloats(funct->result), sizeof(out));
    return out;
  }
  float CallFloat(const char* name, const std::vector<Arg>& args) {
    Funct* funct = Method(name);
    // None of the expected results equals this value, so a native that leaves its result unwritten
    // is noticed.
    funct->result->value.f = -12345.0f;
    return Call(name, args)->result->value.f;
  }
  // Reads a parameter after a call, which is how the tests see what Normalize and NormalizeSize
  // did to their argument in place.
  Vector3 ParamVector(const char* name, uint32_t index) {
    Vector3 out;
    std::memcpy(&out, CellFloats(Method(name)->variables[index]), sizeof(out));
    return out;
  }

  ScriptModule m_;
  Class* vector_;
};

// An arbitrary rotation (a normalised quaternion) with a position.
Matrix34 RotatedFrame() {
  // The squares add up to 0.09 + 0.25 + 0.49 + 0.16 = 0.99, so the scaling below is needed. The
  // inverse transforms undo a frame only if its axes have unit length and are perpendicular.
  Quaternion q{0.3f, -0.5f, 0.7f, 0.4f};
  const float n = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  q = {q.x * n, q.y * n, q.z * n, q.w * n};
  Matrix34 m;
  q.ToMatrix34(m, {4.0f, -2.0f, 9.0f});
  return m;
}

TEST(VectorApiRegistratorTest, BindsTheNativesInOrderOnlyWhenBindingAndTheClassExists) {
  ScriptModule m;
  ScriptRegistratorArgs args{nullptr, m.module(), 0};
  // Without the bind flag Link has nothing to do and still reports success.
  EXPECT_TRUE(API::VectorAPIRegistrator.Link(args));
  args.flags = kScriptRegistratorBind;
  EXPECT_TRUE(API::VectorAPIRegistrator.Link(args));  // no class "vector": nothing to bind
  // The registrator object is shared by the whole test program, so after other tests have linked
  // it this holds only if Link forgets the class it found before.
  EXPECT_EQ(API::VectorAPIRegistrator.scriptClass, nullptr);

  Class* type = m.AddClass("vector");
  args.flags = 0;
  EXPECT_TRUE(API::VectorAPIRegistrator.Link(args));
  // The class exists now, but the flag is missing, so it must stay untouched.
  EXPECT_EQ(type->functions.Count(), 0u);
  args.flags = kScriptRegistratorBind;
  EXPECT_TRUE(API::VectorAPIRegistrator.Link(args));
  EXPECT_EQ(API::VectorAPIRegistrator.scriptClass, type);
  std::vector<test::ExpectedNative> natives;
  for (const auto& signature : kSignatures) natives.emplace_back(signature.name);
  test::ExpectNativesInOrder(type, natives);
}

TEST_F(VectorApiTest, ToStringWritesIntoItsBlockInBothForms) {
  Funct* funct = Method("ToString");
  ASSERT_NE(funct->result_block, nullptr);
  EXPECT_STREQ(Call("ToString", {Vector3{1, 2, 3}, true})->result->value.text,
               "<1.000000, 2.000000, 3.000000>");
  // The text points into a block owned by the method, not into a fresh string, so the next
  // ToString call overwrites it. Compare or copy a text before calling again.
  EXPECT_EQ(funct->result->value.text, funct->result_block);
  EXPECT_STREQ(Call("ToString", {Vector3{1, 2, 3}, false})->result->value.text,
               "1.000000 2.000000 3.000000");
  // The widest floats still fit the block whole.
  const std::string text =
      Call("ToString", {Vector3{-FLT_MAX, -FLT_MAX, -FLT_MAX}, true})->result->value.text;
  // Each -FLT_MAX takes 47 characters: a sign, 39 digits, the point and 6 decimals. The brackets
  // and two ", " separators add 6, which makes 147 in total.
  EXPECT_EQ(text.size(), 3 * 47 + 6u);
  EXPECT_EQ(text.back(), '>');
}

TEST_F(VectorApiTest, LengthsAtTheirThresholds) {
  const float inf = INFINITY;
  struct Case {
    Vector3 v;
    float length;
  };
  // The third square, 1e-40, is below the smallest normal float of about 1.18e-38 and has to count
  // as zero, although its root would be 1e-20. The fourth, 9e38, exceeds FLT_MAX of about 3.4e38.
  const Case cases[] = {
      {{3, 4, 0}, 5.0f},
      {{0, 0, 0}, 0.0f},
      {{1e-20f, 0, 0}, 0.0f},  // the square underflows: no division by zero
      {{3e19f, 0, 0}, inf},    // the square overflows and is returned as it is
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.v.x);
    const float length = CallFloat("Length", {c.v});
    // Infinity needs its own branch because inf - inf is NaN, which no tolerance accepts. In the
    // other branch the tolerance is relative, so an expected 0 must be met exactly.
    if (std::isinf(c.length)) {
      EXPECT_EQ(length, inf) << what;
    } else {
      EXPECT_NEAR(length, c.length, c.length * 2e-6f) << what;
    }
  }
  EXPECT_FLOAT_EQ(CallFloat("LengthSq", {Vector3{1, 2, 3}}), 14.0f);

  // The return value is the length before normalising; the unit vector (3/5, 4/5, 0) is left in
  // the parameter.
  EXPECT_NEAR(CallFloat("NormalizeSize", {Vector3{3, 4, 0}}), 5.0f, 1e-5f);
  ExpectNear(ParamVector("NormalizeSize", 0), {0.6f, 0.8f, 0}, 1e-6f, "NormalizeSize");
  // Vectors too short to normalise must come back unchanged from all three methods, neither zeroed
  // nor turned into NaN. The second one has a squared length of 2e-40.
  for (const Vector3 small : {Vector3{0, 0, 0}, Vector3{1e-20f, -1e-20f, 0}}) {
    EXPECT_EQ(CallFloat("NormalizeSize", {small}), 0.0f);
    EXPECT_EQ(ParamVector("NormalizeSize", 0).x, small.x);
    Call("Normalize", {small});
    EXPECT_EQ(ParamVector("Normalize", 0).x, small.x);
    EXPECT_EQ(ParamVector("Normalize", 0).y, small.y);
    const Vector3 copy = CallVector("Normalized", {small});
    EXPECT_EQ(copy.x, small.x);
    EXPECT_EQ(copy.y, small.y);
  }
  Call("Normalize", {Vector3{0, -2, 0}});
  ExpectNear(ParamVector("Normalize", 0), {0, -1, 0}, 1e-6f, "Normalize");
  ExpectNear(CallVector("Normalized", {Vector3{0, 0, 7}}), {0, 0, 1}, 1e-6f, "Normalized");
}

TEST_F(VectorApiTest, DistancesAndDotProducts) {
  const Vector3 a{1, 2, 3};
  const Vector3 b{4, 6, 15};  // b - a = (3, 4, 12)
  struct Case {
    const char* name;
    Vector3 a;
    Vector3 b;
    float want;
  };
  // With b - a = (3, 4, 12) the squares give 9 + 16 + 144 = 169, or 153 without y. The dot product
  // is 4 + 12 + 45 = 61, or 49 without y.
  const Case cases[] = {
      {"DistanceSq", a, b, 169.0f},
      {"Distance", a, b, 13.0f},
      {"DistanceSqXZ", a, b, 153.0f},
      {"DistanceXZ", a, b, std::sqrt(153.0f)},
      {"DistanceXZ", a, {1, -50, 3}, 0.0f},  // apart in y alone: 0, not 0 / 0
      {"Distance", a, a, 0.0f},
      {"Dot", a, b, 61.0f},
      {"DotXZ", a, b, 49.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CallFloat(c.name, {c.a, c.b}), c.want, c.want * 2e-6f) << c.name;
  }
}

TEST_F(VectorApiTest, VectorResults) {
  const Vector3 a{1, 2, 3};
  const Vector3 b{4, 6, 15};
  // Direction is the plain difference b - a and is not normalised.
  ExpectNear(CallVector("Direction", {a, b}), {3, 4, 12}, 0, "Direction");
  ExpectNear(CallVector("Lerp", {a, b, 0.25f}), {1.75f, 3, 6}, 0, "Lerp");
  // The factor is not clamped to 0..1: at -1 the x component becomes 1 - 3 = -2, a point on the
  // far side of a.
  ExpectNear(CallVector("Lerp", {a, b, -1.0f}), {-2, -2, -9}, 0, "Lerp back");
  // Each axis is the largest component in at least one of these vectors, so a choice made by
  // component size is exercised. The length check is needed because a zero vector would also pass
  // the dot product test.
  for (const Vector3 v : {a, Vector3{0, 1, 0}, Vector3{0.2f, 0.1f, 5}, Vector3{0.6f, 0.3f, 0.1f}}) {
    const Vector3 p = CallVector("Perpend", {v});
    EXPECT_EQ(Dot(p, v), 0.0f) << v.x << " " << v.y << " " << v.z;
    EXPECT_GT(LengthSq(p), 0.0f);
  }
}

TEST_F(VectorApiTest, YawOfDirections) {
  struct Case {
    Vector3 v;
    float yaw;
  };
  // Yaw is in degrees from +z towards +x and ignores y, as (1, 5, 1) shows. Negative angles wrap
  // upwards: (-1, 0, 1) lies at -45 and is reported as 315.
  const Case cases[] = {
      {{0, 0, 1}, 0},    {{1, 0, 0}, 90}, {{0, 0, -1}, 180},
      {{-1, 0, 0}, 270}, {{1, 5, 1}, 45}, {{-1, 0, 1}, 315},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(CallFloat("ToYaw", {c.v}), c.yaw, 1e-4f) << c.yaw;
  }
  ExpectNear(CallVector("FromYaw", {180.0f}), {0, 0, -1}, 1e-6f, "FromYaw 180");
  ExpectNear(CallVector("FromYaw", {-90.0f}), {-1, 0, 0}, 1e-6f, "FromYaw -90");
}

TEST_F(VectorApiTest, VectorToAnglesAndBack) {
  struct Case {
    Vector3 v;
    Vector3 angles;
  };
  // In the result x is the yaw and y the elevation, both wrapped to 0..360, so (1, -1, 0) has
  // elevation -45 and yields 315. Without a horizontal part the elevation is 90 for a positive y
  // and 270 otherwise, which is why the zero vector reads like straight down.
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 0}},
      {{0, 1, 0}, {0, 90, 0}},
      {{0, -1, 0}, {0, 270, 0}},
      {{1, 0, 0}, {90, 0, 0}},
      {{0, 0, 0}, {0, 270, 0}},
      {{-1, 0, 0}, {270, 0, 0}},
      {{0, 0, -3}, {180, 0, 0}},
      {{1, -1, 0}, {90, 315, 0}},
      // A horizontal part whose square underflows still counts as a length of 0, not 0 / 0.
      {{1e-30f, 1, 0}, {90, 90, 0}},
  };
  for (const Case& c : cases) {
    ExpectNear(CallVector("VectorToAngles", {c.v}), c.angles, 1e-4f,
               "VectorToAngles " + std::to_string(c.v.x) + " " + std::to_string(c.v.y));
  }
  ExpectNear(CallVector("AnglesToVector", {Vector3{90, 0, 0}}), {1, 0, 0}, 1e-6f, "90");
  ExpectNear(CallVector("AnglesToVector", {Vector3{0, 270, 0}}), {0, -1, 0}, 1e-6f, "270");
  for (const Vector3 v :
       {Vector3{0.3f, -0.4f, 0.2f}, Vector3{-2, 1, -5}, Vector3{4, 4, -1}, Vector3{0, 0.5f, -1}}) {
    Vector3 unit;
    // Angles carry no length, so the way back can only be compared with the normalised input.
    Vector3::Normalized(v, unit);
    const Vector3 angles = CallVector("VectorToAngles", {v});
    EXPECT_GE(angles.x, 0.0f);
    // The upper bound is exclusive: a full turn has to come out as 0, not 360.
    EXPECT_LT(angles.x, 360.0f);
    EXPECT_GE(angles.y, 0.0f);
    EXPECT_LT(angles.y, 360.0f);
    ExpectNear(CallVector("AnglesToVector", {angles}), unit, 1e-5f, "round trip");
  }
}

TEST_F(VectorApiTest, QuaternionFromAngles) {
  Variable* q = Method("QuatFromAngles")->variables[1];
  float* out = CellFloats(q);
  // Just the angles are passed. The array parameter keeps its own cell, which the native fills and
  // out points at.
  Call("QuatFromAngles", {Vector3{0, 0, 0}});
  EXPECT_EQ(out[0], 0.0f);
  // EXPECT_EQ treats -0 and 0 as equal, so the sign needs a check of its own.
  EXPECT_TRUE(std::signbit(out[0]));  // the negated sum of zeros
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[3], 1.0f);

  // Sine and cosine of 45 degrees, the half angle of each 90 degree turn below. The yaw appears
  // positive in the second element, while the other two angles appear negated in the first and
  // third.
  const float h = std::sqrt(0.5f);
  Call("QuatFromAngles", {Vector3{90, 0, 0}});
  EXPECT_NEAR(out[0], 0, 1e-6f);
  EXPECT_NEAR(out[1], h, 1e-6f);
  EXPECT_NEAR(out[2], 0, 1e-6f);
  EXPECT_NEAR(out[3], h, 1e-6f);
  Call("QuatFromAngles", {Vector3{0, 90, 0}});
  EXPECT_NEAR(out[0], -h, 1e-6f);
  EXPECT_NEAR(out[3], h, 1e-6f);
  Call("QuatFromAngles", {Vector3{0, 0, 90}});
  EXPECT_NEAR(out[2], -h, 1e-6f);
  EXPECT_NEAR(out[3], h, 1e-6f);
}

TEST_F(VectorApiTest, QuaternionIsNotWrittenPastAShorterArray) {
  Funct* funct = Method("QuatFromAngles");
  Variable* shorter =
      m_.module()->NewVariable(m_.root()->floatType, VAR_STATIC_ARRAY, 3, true, "q");
  float* floats = CellFloats(shorter);
  // The native must refuse the array as a whole, not fill the three floats that would fit; the
  // marker 7 reveals a partial write.
  floats[0] = floats[1] = floats[2] = 7.0f;
  void* values[] = {funct->variables[0], shorter};
  Variable* params[] = {funct->variables[0], shorter};
  ScriptArgs args{values, params};
  // Called directly because Call would pass the method's own four-float parameter instead of the
  // shorter array.
  VectorMethods::QuatFromAngles(&args, funct);
  EXPECT_EQ(floats[0], 7.0f);
  EXPECT_EQ(floats[2], 7.0f);
  shorter->ClearValue(shorter);
}

TEST_F(VectorApiTest, MatrixTransformsAndTheirInverses) {
  // A scaling frame tells a transpose from a true inverse, which a pure rotation cannot do, and
  // its small numbers are exact in float, hence the tolerance of 0.
  Matrix34 scale{};
  scale.axes.SetDiagonal(2, 3, 4);
  scale.position = {10, 20, 30};
  const Vector3 v{1, -1, 0.5f};
  ExpectNear(CallVector("Multiply3", {v, scale.axes}), {2, -3, 2}, 0, "Multiply3");
  ExpectNear(CallVector("Multiply4", {v, scale}), {12, 17, 32}, 0, "Multiply4");
  // Gives the same as Multiply3 because the inverse forms multiply by the transposed axes and do
  // not divide by the scale.
  ExpectNear(CallVector("InvMultiply3", {v, scale.axes}), {2, -3, 2}, 0, "InvMultiply3");
  // The position is subtracted first, then the axes are applied: (12 - 10) * 2 = 4, (17 - 20) * 3
  // = -9, (32 - 30) * 4 = 8.
  ExpectNear(CallVector("InvMultiply4", {Vector3{12, 17, 32}, scale}), {4, -9, 8}, 0,
             "InvMultiply4");

  // Rows are the axes: the local x axis lands on the first row.
  const Matrix34 frame = RotatedFrame();
  ExpectNear(CallVector("Multiply3", {Vector3{1, 0, 0}, frame.axes}), frame.axes.right, 0, "row");
  for (const Vector3 p : {v, Vector3{-7, 3, 11}, Vector3{0, 0, 0}}) {
    const Vector3 world = CallVector("Multiply4", {p, frame});
    ExpectNear(CallVector("InvMultiply4", {world, frame}), p, 1e-5f, "4 back");
    const Vector3 turned = CallVector("Multiply3", {p, frame.axes});
    ExpectNear(CallVector("InvMultiply3", {turned, frame.axes}), p, 1e-5f, "3 back");
  }
}

TEST_F(VectorApiTest, MapAnglesPerComponentAndZeroPeriod) {
  // The floats are period, lower and upper bound. 370 loses one period, -10 gains one, and 720
  // ends at 0, not at the excluded bound 360.
  ExpectNear(CallVector("MapAngles", {Vector3{370, -10, 720}, 360.0f, 0.0f, 360.0f}), {10, 350, 0},
             1e-4f, "0..360");
  ExpectNear(CallVector("MapAngles", {Vector3{370, 270, -90}, 360.0f, -180.0f, 180.0f}),
             {10, -90, -90}, 1e-4f, "-180..180");
  // Confirms a clean start, so that the count of 3 below comes from the zero period alone.
  EXPECT_EQ(m_.root()->exceptionCount, 0u);

  // Has to be in place before the call, or the reports would be missed.
  test::ReportRecorder hook(m_.root());
  const Vector3 out = CallVector("MapAngles", {Vector3{1, 2, 3}, 0.0f, 0.0f, 360.0f});
  EXPECT_TRUE(std::isnan(out.x) && std::isnan(out.y) && std::isnan(out.z));
  // One exception per component: the native carries on after the first and still stores its NaN
  // results.
  EXPECT_EQ(m_.root()->exceptionCount, 3u);
  EXPECT_EQ(m_.root()->lastExceptionCode, 1u);
  // Fatal on purpose, since the next line reads the first report.
  ASSERT_FALSE(hook.reports.empty());
  EXPECT_NE(hook.reports[0].find("Reason: Division by zero\n"), std::string::npos);
}

TEST_F(VectorApiTest, ResultsOfAnotherKindOrNullMarkersAreLeftAlone) {
  ScriptContext* root = m_.root();
  Funct* length = Method("Length");
  // Swaps the float result for an int one. The native has to notice the other kind and store
  // nothing, so the test uses Call; CallFloat would overwrite the 77 itself.
  length->result = m_.module()->NewVariable(root->intType, 0, 1, true, "result");
  length->result->value.i = 77;
  Call("Length", {Vector3{3, 4, 0}});
  EXPECT_EQ(length->result->value.i, 77);

  Funct* direction = Method("Direction");
  // Here a vector result meets a cell meant for a single float, where storing three floats would
  // not fit.
  direction->result = m_.module()->NewVariable(root->floatType, 0, 1, true, "result");
  direction->result->value.f = 1.5f;
  Call("Direction", {Vector3{1, 1, 1}, Vector3{2, 2, 2}});
  EXPECT_EQ(direction->result->value.f, 1.5f);

  // A null vector argument reads as the zero vector.
  Funct* lerp = Method("Lerp");
  Put(lerp->variables[1], Vector3{8, 8, 8});
  Put(lerp->variables[2], 0.5f);
  // The marker replaces the argument cell, while the declared parameters passed below stay as they
  // are. Halfway from (0, 0, 0) to (8, 8, 8) is the expected (4, 4, 4).
  void* values[] = {root->nullArg, lerp->variables[1], lerp->variables[2]};
  ScriptArgs args{values, lerp->variables.Data()};
  VectorMethods::Lerp(&args, lerp);
  ExpectNear(*reinterpret_cast<Vector3*>(CellFloats(lerp->result)), {4, 4, 4}, 0, "null a");
}

class VectorApiScriptTest : public test::InterpreterFixture {};

// Runs the whole chain in the interpreter: the direct native builds the vector in its result
// variable, Length reads it from there, and a move copies the float to out.
TEST_F(VectorApiScriptTest, ScriptTakesTheLengthOfABuiltVector) {
  // This fixture brings no "vector" class, so one is assembled by hand with Length as its sole
  // method. Link is expected to succeed although the other methods are not declared.
  auto* type = new Class(module, module->InternString("vector"), sizeof(Instance), vm->rootClass);
  module->AddType(type, 0);
  Funct* length = module->NewFunct(FUNC_NATIVE | FUNC_STATIC, module->InternString("Length"));
  length->variables.Push(module->NewVariable(vm->vectorType, 0, 0, true, "v"));
  length->paramCount = 1;
  length->result = module->NewVariable(vm->floatType, 0, 1, true, "result");
  type->AddFunction(length);
  ScriptRegistratorArgs link{nullptr, module, kScriptRegistratorBind};
  ASSERT_TRUE(API::VectorAPIRegistrator.Link(link));
  // Fatal because the bytecode below jumps to this code; it must be the bound native before
  // anything runs.
  ASSERT_EQ(length->code, reinterpret_cast<void*>(&VectorMethods::Length));

  Funct* make = module->NewFunct(FUNC_NATIVE_DIRECT, module->InternString("Vector"));
  // A direct native is entered through a generated wrapper, not through the ScriptArgs signature
  // used by Length, so its code is set here and not by the registrator.
  make->code = DirectNative<&CommonTypeNatives::MakeVector>();
  for (int i = 0; i < 3; ++i) {
    make->variables.Push(module->NewVariable(vm->floatType, 0, 1, true, "c"));
  }
  make->paramCount = 3;
  make->result = module->NewVariable(vm->vectorType, 0, 0, true, "result");
  module->AddGlobalFunction(make);

  // No length is negative, so a leftover -1 would show that the final move never ran.
  Variable* out = Float(-1.0f);
  RunCode([&] {
    a->CallNativeDirect(a->CallSite(module, IndexOf(make)),
                        {a->Record(Float(3)), a->Record(Float(-4)), a->Record(Float(12))});
    // The result variable of the first call is passed straight on as the argument, so the two
    // calls must stay in this order.
    a->CallNative(a->CallSite(module, IndexOf(length, type), type), {a->Record(make->result)},
                  /*static_form=*/true);
    a->Two(OP_MOV4, a->Record(length->result), a->Record(out));
    a->Return();
  });
  EXPECT_EQ(vm->exceptionCount, 0u);
  // The length of (3, -4, 12) is the root of 9 + 16 + 144 = 169.
  EXPECT_NEAR(out->value.f, 13.0f, 13.0f * 2e-6f);
}

}  // namespace
}  // namespace tsr
