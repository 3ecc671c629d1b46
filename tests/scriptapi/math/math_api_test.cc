// The "Math" natives: what the registrator binds, the edge values of the scalar natives, the
// result rule, "Division by zero", smoothing steps and the random natives' sequences.

#include "scriptapi/math/math_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "math_native_fixture.h"
#include "platform/process/c_random.h"
#include "support/script/bound_natives.h"
#include "support/script/script_test_tools.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kPi = 3.1415927f;

class MathApiTest : public test::MathNativeFixture {
 protected:
  // A smoothing native's result and the velocity it leaves.
  struct Step {
    float value;
    float velocity;
  };
  Step Smooth(const char* name, float value, float target, float velocity, float a, float b,
              float dt) {
    Variable* v = Float(velocity);
    Variable* result = Result(root()->floatType);
    Call(math_, name, {Float(value), Float(target), v, Float(a), Float(b), Float(dt)}, result);
    return {result->value.f, v->value.f};
  }
  int32_t CallInts(const char* name, std::vector<int32_t> values) {
    std::vector<Variable*> args;
    for (int32_t value : values) args.push_back(Int(value));
    return CallInt(math_, name, args);
  }
  // The raise count of the VM, to see a native raise (or not).
  uint32_t Raised() const { return root()->exceptionCount; }
};

// Equal, both non-numbers, or within a few float steps of each other.
void ExpectSameFloat(float got, float want, const std::string& what) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << " gave " << got;
  } else if (std::isinf(want)) {
    EXPECT_EQ(got, want) << what;
  } else {
    EXPECT_FLOAT_EQ(got, want) << what;
  }
}

TEST_F(MathApiTest, RegistratorBindsEveryNativeInOrder) {
  EXPECT_EQ(API::MathRegistrator.scriptClass, math_);
  const std::vector<test::ExpectedNative> natives = {
      "Round",
      "Floor",
      "Ceil",
      "Min",
      "Max",
      "Sin",
      "Cos",
      "Tan",
      "Asin",
      "Acos",
      "Atan2",
      "Pow",
      "Mod",
      "AbsFloat",
      "AbsInt",
      "Sqrt",
      "Log2",
      "Log10",
      "Log",
      "SmoothCD",
      {"SmoothCDPI2PI", Math::SmoothCDPI2PI},
      "SmoothSpring",
      "PerlinNoise",
      "PerlinNoise01",
      "SimplexNoise1D",
      "RandomInt",
      "Randomize",
      "RandomFloat",
      "RandomGaussFloat",
      "RandomIntInclusive",
      "RandomFloatInclusive",
      "RandomFloat01",
      "Repeat",
      "Map",
      "MapAngle",
      "IsInRange",
      "IsInRangeSharp",
      "Clamp",
      "ClampInt",
      "Lerp",
      {"InverseLerp", Math::InverseLerp},
  };
  test::ExpectNativesInOrder(math_, natives, FUNC_STATIC);
}

TEST_F(MathApiTest, LinkFindsTheClassOnlyInABindingPass) {
  CParser parser;
  ScriptRegistratorArgs plain{&parser, m_.module(), 0};
  API::MathRegistrator.scriptClass = nullptr;
  EXPECT_TRUE(API::MathRegistrator.Link(plain));
  EXPECT_EQ(API::MathRegistrator.scriptClass, nullptr);

  // A context without the class: nothing to bind, no failure.
  RefPtr<ScriptContext> other = ScriptContext::CreateChild(root());
  ScriptRegistratorArgs bind{&parser, other.Get(), kScriptRegistratorBind};
  API::MathRegistrator.scriptClass = math_;
  EXPECT_TRUE(API::MathRegistrator.Link(bind));
  EXPECT_EQ(API::MathRegistrator.scriptClass, nullptr);
}

TEST_F(MathApiTest, FloatNativesAtTheirEdges) {
  struct Case {
    const char* name;
    std::vector<float> args;
    float want;
  };
  const Case cases[] = {
      {"Round", {2.5f}, 3.0f},
      {"Round", {-2.5f}, -3.0f},
      {"Floor", {-1.5f}, -2.0f},
      {"Ceil", {-1.5f}, -1.0f},
      {"Floor", {3e9f}, 3e9f},
      {"Ceil", {-3e9f}, -3e9f},
      {"Floor", {kNaN}, kNaN},
      {"Acos", {1.5f}, 0.0f},
      {"Asin", {-2.0f}, -kPi / 2},
      {"Min", {kNaN, 1.0f}, kNaN},
      {"Min", {1.0f, kNaN}, 1.0f},
      {"Max", {kNaN, 1.0f}, 1.0f},
      {"Max", {1.0f, kNaN}, kNaN},
      {"Mod", {-7.0f, 3.0f}, -1.0f},
      {"Mod", {1.0f, 0.0f}, kNaN},
      {"Log", {0.0f}, -kInf},
      {"Log2", {-1.0f}, kNaN},
      {"Clamp", {5.0f, 0.0f, 1.0f}, 1.0f},
      {"Clamp", {-5.0f, 0.0f, 1.0f}, 0.0f},
      {"Clamp", {kNaN, 0.0f, 1.0f}, 0.0f},
      {"Repeat", {-1.0f, 3.0f}, 2.0f},
      {"Repeat", {7.0f, 3.0f}, 1.0f},
      {"MapAngle", {-90.0f, 360.0f, 0.0f, 360.0f}, 270.0f},
      {"MapAngle", {370.0f, 360.0f, -180.0f, 180.0f}, 10.0f},
      {"MapAngle", {270.0f, 360.0f, -180.0f, 180.0f}, -90.0f},
      {"MapAngle", {kNaN, 360.0f, -180.0f, 180.0f}, kNaN},
      {"Map", {5.0f, 0.0f, 10.0f, 100.0f, 200.0f}, 150.0f},
      {"Map", {1.0f, 2.0f, 2.0f, 0.0f, 1.0f}, -kInf},
      {"Lerp", {2.0f, 4.0f, 0.25f}, 2.5f},
      {"InverseLerp", {2.0f, 4.0f, 5.0f}, 1.5f},
  };
  for (const Case& c : cases) {
    std::string what = c.name;
    for (float arg : c.args) what += " " + std::to_string(arg);
    ExpectSameFloat(CallFloat(c.name, c.args), c.want, what);
  }
  // The sign bit goes, also from zero and non-numbers.
  EXPECT_FALSE(std::signbit(CallFloat("AbsFloat", {-0.0f})));
  EXPECT_FALSE(std::signbit(CallFloat("AbsFloat", {-kNaN})));
}

TEST_F(MathApiTest, IntAndBoolNatives) {
  EXPECT_EQ(CallInts("AbsInt", {-5}), 5);
  EXPECT_EQ(CallInts("AbsInt", {INT32_MIN}), INT32_MIN);
  EXPECT_EQ(CallInts("ClampInt", {3, 5, 1}), 5);  // below min wins over max
  EXPECT_EQ(CallInts("ClampInt", {7, 0, 5}), 5);
  EXPECT_EQ(CallInts("ClampInt", {4, 0, 5}), 4);

  struct Case {
    const char* name;
    float value;
    int32_t in_range;
  };
  const Case cases[] = {
      {"IsInRange", 1.0f, 1},      {"IsInRange", 2.0f, 1},      {"IsInRange", 2.5f, 0},
      {"IsInRange", kNaN, 0},      {"IsInRangeSharp", 1.0f, 0}, {"IsInRangeSharp", 1.5f, 1},
      {"IsInRangeSharp", kNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallBool(math_, c.name, Floats({c.value, 1.0f, 2.0f})), c.in_range)
        << c.name << " " << c.value;
  }
}

TEST_F(MathApiTest, ResultsGoOnlyWhereTheirKindFits) {
  struct Case {
    const char* name;
    std::vector<Variable*> args;
    Variable* result;
  };
  const Case cases[] = {
      // A float result into an int, a bool, a float array.
      {"Lerp", Floats({0, 1, 0.5f}), Result(root()->intType)},
      {"Round", Floats({1.2f}), Result(root()->boolType)},
      {"Round", Floats({1.2f}), Result(root()->floatType, VAR_STATIC_ARRAY)},
      // An int result into a float; a bool result into a plain int.
      {"AbsInt", {Int(-3)}, Result(root()->floatType)},
      {"IsInRange", Floats({1, 0, 2}), Result(root()->intType)},
      // The root's null marker is shared by every call: it never takes a value.
      {"Round", Floats({1.2f}), root()->nullArg},
  };
  for (const Case& c : cases) {
    const uint64_t before = c.result->value.bits;
    Call(math_, c.name, c.args, c.result);
    EXPECT_EQ(c.result->value.bits, before) << c.name;
  }
  // No result variable at all.
  Call(math_, "Round", Floats({1.2f}), nullptr);
}

TEST_F(MathApiTest, VelocityGoesBackOnlyIntoAFloatVariable) {
  const float kSmooth[] = {0.0f, 10.0f, 0.0f, 2.0f, 100.0f, 1.0f};
  Variable* result = Result(root()->floatType);

  std::vector<Variable*> args = Floats({std::begin(kSmooth), std::end(kSmooth)});

  // A null velocity reads as 0 and is not written: the marker is shared by every call.
  std::vector<void*> cells(args.begin(), args.end());
  cells[2] = root()->nullArg;
  const uint64_t null_before = root()->nullArg->value.bits;
  Call(math_, "SmoothCD", args, result, cells);
  EXPECT_EQ(root()->nullArg->value.bits, null_before);
  EXPECT_NE(result->value.i, kUnwritten);

  // An int or a float array where the float is declared is left alone.
  for (Variable* velocity : {Int(0), Result(root()->floatType, VAR_STATIC_ARRAY)}) {
    args[2] = velocity;
    const uint64_t before = velocity->value.bits;
    Call(math_, "SmoothCD", args, result);
    EXPECT_EQ(velocity->value.bits, before);
  }
  // A float velocity is written.
  args[2] = Float(0);
  Call(math_, "SmoothCD", args, result);
  EXPECT_NE(args[2]->value.f, 0.0f);
}

TEST_F(MathApiTest, DivisionByZeroIsRaised) {
  test::ReportRecorder hook(root());

  // InverseLerp writes no result.
  Variable* result = Result(root()->floatType);
  Call(math_, "InverseLerp", Floats({2, 2, 5}), result);
  EXPECT_EQ(result->value.i, kUnwritten);
  EXPECT_EQ(root()->lastExceptionCode, 1u);
  EXPECT_NE(hook.AllText().find("Division by zero"), std::string::npos);

  // Repeat gives 0, MapAngle a non-number; a non-number divisor counts as zero.
  struct Case {
    const char* name;
    std::vector<float> args;
    float want;
  };
  const Case cases[] = {
      {"Repeat", {5, 0}, 0.0f},
      {"Repeat", {5, kNaN}, 0.0f},
      {"MapAngle", {90, 0, 0, 360}, kNaN},
      {"MapAngle", {90, kNaN, 0, 360}, kNaN},
  };
  for (const Case& c : cases) {
    const uint32_t before = Raised();
    ExpectSameFloat(CallFloat(c.name, c.args), c.want, c.name);
    EXPECT_EQ(Raised(), before + 1) << c.name;
  }
  // The unchecked natives raise nothing.
  const uint32_t before = Raised();
  CallFloat("Mod", {1, 0});
  CallFloat("Map", {1, 2, 2, 0, 1});
  CallFloat("Log10", {0});
  EXPECT_EQ(Raised(), before);
}

TEST_F(MathApiTest, SmoothCDSteps) {
  // omega 1 and x 1: e = 1 / 2.715.
  const float e = 1.0f / 2.715f;
  struct Case {
    std::vector<float> args;  // val, target, velocity, smoothTime, maxVelocity, dt
    Step want;
  };
  const Case cases[] = {
      {{0, 10, 0, 2, 100, 1}, {10 - 20 * e, 10 * e}},
      // The change per step is held to maxVelocity * smoothTime = 2.
      {{0, 10, 0, 2, 1, 1}, {2 - 4 * e, 2 * e}},
      // No time passes: the value stays, and so does the velocity.
      {{0.5f, 10, 1.5f, 2, 100, 0}, {0.5f, 1.5f}},
      // At rest on the target.
      {{4, 4, 0, 0.5f, 10, 0.1f}, {4, 0}},
  };
  for (const Case& c : cases) {
    const auto& a = c.args;
    const Step got = Smooth("SmoothCD", a[0], a[1], a[2], a[3], a[4], a[5]);
    EXPECT_FLOAT_EQ(got.value, c.want.value) << a[0] << " -> " << a[1] << " max " << a[4];
    EXPECT_FLOAT_EQ(got.velocity, c.want.velocity) << a[0] << " -> " << a[1] << " max " << a[4];
  }
}

TEST_F(MathApiTest, SmoothCDPI2PITakesTheShortWayRound) {
  // From 3.0 toward -3.0 the way leads up through pi, not down through 0.
  const Step near = Smooth("SmoothCDPI2PI", 3.0f, -3.0f, 0, 1, 100, 0.1f);
  EXPECT_GT(near.value, 3.0f);
  EXPECT_LE(near.value, kPi);
  EXPECT_GT(near.velocity, 0.0f);

  // A step past pi comes out just above -pi; the velocity stays as computed.
  const Step across = Smooth("SmoothCDPI2PI", 3.1f, -3.1f, 0, 1, 100, 1);
  EXPECT_LT(across.value, -3.1f);
  EXPECT_GE(across.value, -kPi);
  EXPECT_GT(across.velocity, 0.0f);
}

TEST_F(MathApiTest, SmoothCDPI2PIReturnsValuesNoTurnCanWrap) {
  // These once wrapped forever: no number of turns changes an infinity, and far out a turn is
  // lost in rounding.
  EXPECT_EQ(Smooth("SmoothCDPI2PI", kInf, 0, 0, 1, 1, 0.1f).value, kInf);
  EXPECT_EQ(Smooth("SmoothCDPI2PI", -kInf, 0, 0, 1, 1, 0.1f).value, -kInf);
  EXPECT_TRUE(std::isnan(Smooth("SmoothCDPI2PI", kNaN, 0, 0, 1, 1, 0.1f).value));
  EXPECT_TRUE(std::isnan(Smooth("SmoothCDPI2PI", 1, 0, 0, 0, 1, 0.1f).value));  // smoothTime 0

  const float far = Smooth("SmoothCDPI2PI", 1e30f, 0, 0, 1, 1, 0).value;
  EXPECT_GE(far, -kPi);
  EXPECT_LE(far, kPi);
  EXPECT_FLOAT_EQ(Smooth("SmoothCDPI2PI", 7.0f, 7.0f, 0, 1, 1, 0).value, 7.0f - 6.2831855f);
}

TEST_F(MathApiTest, SmoothSpringStep) {
  // Spring toward 1 from rest, stiffness 1, no damping, dt 1: the stage velocities are 0.5,
  // 0.375 and 0.8125; the position sum takes the new velocity 0.71875.
  const Step step = Smooth("SmoothSpring", 0, 1, 0, 1, 0, 1);
  EXPECT_FLOAT_EQ(step.velocity, 0.71875f);
  EXPECT_FLOAT_EQ(step.value, (1.0f + 0.75f + 0.8125f + 0.71875f) / 6.0f);

  const Step still = Smooth("SmoothSpring", 0.25f, 1, -2, 3, 0.5f, 0);
  EXPECT_EQ(still.value, 0.25f);
  EXPECT_EQ(still.velocity, -2.0f);
}

TEST_F(MathApiTest, RandomizeSeedsTheCRuntimeGenerator) {
  EXPECT_EQ(CallInts("Randomize", {7}), 7);
  EXPECT_EQ(CRand(), 61);

  // The same seed repeats every rand-based native.
  auto draw = [this] {
    std::vector<float> values;
    values.push_back(static_cast<float>(CallInts("RandomInt", {0, 1000})));
    values.push_back(static_cast<float>(CallInts("RandomIntInclusive", {-5, 5})));
    values.push_back(CallFloat("RandomFloat", {-1, 1}));
    values.push_back(CallFloat("RandomFloatInclusive", {2, 3}));
    values.push_back(CallFloat("RandomFloat01", {}));
    return values;
  };
  CallInts("Randomize", {7});
  const std::vector<float> first = draw();
  CallInts("Randomize", {7});
  EXPECT_EQ(draw(), first);

  // -1 takes a seed from the performance counter and reports it.
  const int32_t seed = CallInts("Randomize", {-1});
  EXPECT_NE(seed, -1);
  const int32_t next = CRand();
  CSRand(static_cast<uint32_t>(seed));
  EXPECT_EQ(CRand(), next);
}

TEST_F(MathApiTest, RandomRangesAtTheirEnds) {
  // Seeds whose first draw is the lowest and the highest the generator gives.
  auto seed_drawing = [](int32_t wanted) {
    for (uint32_t seed = 0;; ++seed) {
      CSRand(seed);
      if (CRand() == wanted) return seed;
    }
  };
  const uint32_t lowest = seed_drawing(0);
  const uint32_t highest = seed_drawing(kCRandMax);

  struct Case {
    uint32_t seed;
    const char* name;
    std::vector<float> args;
    float want;
  };
  const Case float_cases[] = {
      {lowest, "RandomFloat", {2, 3}, 2.0f},
      {highest, "RandomFloat", {0, 1}, 0.99999f},  // max never comes out
      {highest, "RandomFloatInclusive", {0, 1}, 1.0f},
      {highest, "RandomFloat01", {}, 1.0f},
      {lowest, "RandomFloat01", {}, 0.0f},
  };
  for (const Case& c : float_cases) {
    CSRand(c.seed);
    EXPECT_FLOAT_EQ(CallFloat(c.name, c.args), c.want) << c.name << " seed " << c.seed;
  }

  struct IntCase {
    uint32_t seed;
    const char* name;
    int32_t min;
    int32_t max;
    int32_t want;
  };
  const IntCase int_cases[] = {
      {highest, "RandomInt", 0, 10, 9},  // the top draw lands on max - 1
      {lowest, "RandomInt", -4, 10, -4},
      {highest, "RandomIntInclusive", 0, 10, 10},
      {highest, "RandomInt", 5, 5, 5},  // no range
      {highest, "RandomInt", 5, 3, 5},
      {highest, "RandomInt", INT32_MIN, INT32_MAX, INT32_MIN},  // wider than int: no range
      // max + 1 wraps to the smallest int, below every sum: the answer is max - 1 of that.
      {highest, "RandomIntInclusive", 3, INT32_MAX, INT32_MAX},
      {lowest, "RandomIntInclusive", 3, INT32_MAX, INT32_MAX},
      // max far below min: the 32-bit difference is positive and the sum passes the int range.
      {highest, "RandomInt", INT32_MAX, -2, -3},
  };
  for (const IntCase& c : int_cases) {
    CSRand(c.seed);
    EXPECT_EQ(CallInts(c.name, {c.min, c.max}), c.want) << c.name << " " << c.min << " " << c.max;
  }

  // Over many draws: RandomInt(0, 1) never leaves 0, RandomIntInclusive(0, 1) gives both.
  CSRand(7);
  int32_t ones = 0;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(CallInts("RandomInt", {0, 1}), 0);
    ones += CallInts("RandomIntInclusive", {0, 1});
  }
  EXPECT_GT(ones, 50);
  EXPECT_LT(ones, 150);
}

TEST_F(MathApiTest, RandomGaussFloatDrawsFromTheEngineState) {
  SetEngineRandomState(12345);
  CSRand(7);
  // Sigma 0 gives the mean; the draw leaves the C runtime generator alone.
  EXPECT_EQ(CallFloat("RandomGaussFloat", {0, 4.5f}), 4.5f);
  EXPECT_EQ(CRand(), 61);

  // Every attempt takes two steps of the engine state.
  uint32_t state = 12345;
  for (int i = 0; i < 2; ++i) state = state * 214013u + 2531011u;
  bool even_steps = false;
  for (int attempts = 0; attempts < 8 && !even_steps; ++attempts) {
    even_steps = GetEngineRandomState() == state;
    for (int i = 0; i < 2; ++i) state = state * 214013u + 2531011u;
  }
  EXPECT_TRUE(even_steps);

  // The deviates have the asked mean and spread.
  constexpr int kDraws = 4000;
  double sum = 0;
  double square_sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double x = CallFloat("RandomGaussFloat", {2, 10});
    sum += x;
    square_sum += x * x;
  }
  const double mean = sum / kDraws;
  EXPECT_NEAR(mean, 10.0, 0.15);
  EXPECT_NEAR(std::sqrt(square_sum / kDraws - mean * mean), 2.0, 0.15);
}

}  // namespace
}  // namespace tsr
