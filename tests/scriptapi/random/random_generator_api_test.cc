// The script class "RandomGenerator": seeding from the engine's generator, the draws of each
// native, the radius errors, and the bounded search for a point inside a polygon.

#include "scriptapi/random/random_generator_api.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/containers/element_array.h"
#include "script/containers/script_container.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/values/value_rules.h"
#include "support/script/bound_natives.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"
#include "support/script/script_test_tools.h"
#include "system/log/log_history.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

using API::RandomGenerator;
using test::ScriptModule;

// Scales a 15-bit draw, 0 to 32767, onto 0 to 1 with both ends included.
constexpr float kUnit = 3.0518509e-05f;

class RandomGeneratorApiTest : public ::testing::Test {
 protected:
  // Follows the order a script load needs: declare the class, clear TYPE_NATIVE as a script
  // declaration would, link, and only then create an instance. Link refuses the class while the
  // flag is set.
  RandomGeneratorApiTest() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    API::RandomGeneratorClassRegistrator.Declare(args);
    type_ = m_.module()->FindClass("RandomGenerator");
    // Leaves the generator and the result variables empty. A constructor cannot end the test with
    // ASSERT, so each test first checks type_ before it uses them.
    if (type_ == nullptr) return;
    type_->typeFlags &= ~TYPE_NATIVE;
    linked_ = API::RandomGeneratorClassRegistrator.Link(args);
    generator_ = MakeInstanceRef(type_->NewInstance(false));
    float_result_ = NewVariable(m_.root()->floatType, 0);
    int_result_ = NewVariable(m_.root()->intType, 0);
    vector_result_ = NewVariable(m_.root()->vectorType, 0);
  }

  Variable* NewVariable(VarType* type, uint32_t flags) {
    const uint32_t count = type->GetKind() == KIND_VECTOR ? 0 : 1;
    return m_.module()->NewVariable(type, flags, count, true, "v");
  }
  // Gives direct access to the seed. Since one draw advances it by one known step, comparing seeds
  // shows how many draws a native took.
  RandomGenerator& Generator() {
    return *static_cast<RandomGenerator*>(static_cast<Instance*>(generator_.Get()));
  }

  // One argument: a cell and its declaration. Argument 0, the generator, is added by Call.
  struct Arg {
    // A null type stands for int, which Call fills in.
    ScriptValue cell;
    VarType* type;
    uint32_t flags = 0;
  };
  static Arg Int(int32_t value) { return {{.i = value}, nullptr}; }
  static Arg Float(float value) {
    // Clears the whole cell through `bits` before the float is stored. The type stays null, so the
    // parameter is declared as int and only the cell carries the float's bits.
    Arg arg{{.bits = 0}, nullptr};
    arg.cell.f = value;
    return arg;
  }

  // Runs a native the way the VM would: values[i] points to the cell of argument i and params[i]
  // is its declaration, with the generator at index 0. A name that is not found ends only this
  // helper, and the calling test goes on.
  void Call(const char* name, std::vector<Arg> args, Variable* result) {
    const int32_t index = type_->FindFunctionIndex(name);
    ASSERT_GE(index, 0) << name;
    Funct* f = type_->functions[static_cast<uint32_t>(index)];
    // The native finds its result variable through the function, so it must be set before the
    // call.
    f->result = result;
    // Sized once up front, because `values` keeps pointers into it and a growing vector would
    // leave them dangling.
    std::vector<ScriptValue> cells(args.size() + 1);
    std::vector<void*> values;
    std::vector<Variable*> params;
    cells[0].pointer = generator_.Get();
    values.push_back(&cells[0]);
    params.push_back(NewVariable(type_, VAR_STRONG));
    for (size_t i = 0; i < args.size(); ++i) {
      cells[i + 1] = args[i].cell;
      values.push_back(&cells[i + 1]);
      VarType* type = args[i].type;
      params.push_back(NewVariable(type != nullptr ? type : m_.root()->intType, args[i].flags));
    }
    ScriptArgs script_args{values.data(), params.data()};
    reinterpret_cast<ScriptNative>(f->code)(&script_args, f);
  }
  float CallFloat(const char* name, std::vector<Arg> args = {}) {
    // A value the tests do not expect, so a native that writes nothing cannot pass on the result
    // of an earlier call. CallInt and CallVector do the same.
    float_result_->value.f = -99.0f;
    Call(name, std::move(args), float_result_);
    return float_result_->value.f;
  }
  int32_t CallInt(const char* name, std::vector<Arg> args) {
    int_result_->value.i = -99;
    Call(name, std::move(args), int_result_);
    return int_result_->value.i;
  }
  Vector3 CallVector(const char* name, std::vector<Arg> args) {
    // A vector variable's cell points to its storage, so the marker is written through the pointer
    // and the result is read back from there.
    auto* out = static_cast<Vector3*>(vector_result_->value.pointer);
    *out = {-99, -99, -99};
    Call(name, std::move(args), vector_result_);
    return *out;
  }

  // The cell refers to the caller's vector, which must stay alive until the call returns.
  Arg VectorArg(Vector3* v) {
    Arg arg{{.pointer = v}, m_.root()->vectorType};
    return arg;
  }
  // A script array<float> holding the values.
  Arg Polygon(const std::vector<float>& values) {
    // The values are flat x, z pairs, two floats to a point. Inserting at the current count
    // appends, which keeps their order.
    ScriptContainerInstance* array =
        test::ScriptArrayVars::Of(arrays_.Make(m_.root()->floatType, "array<float>"));
    for (float value : values) {
      ScriptFloat element = value;
      PlainElementArray<ScriptFloat>::InsertAt(array->Elements<ScriptFloat>(),
                                               ScriptContainerCount(array), &element);
    }
    Arg arg{{.pointer = array}, array->GetClass(), VAR_STRONG};
    return arg;
  }

  // Declared first, because arrays_ is initialized from it, and members are destroyed in reverse
  // order, so the generator reference and the arrays go before the module.
  ScriptModule m_;
  Class* type_ = nullptr;
  bool linked_ = false;
  RefPtr<ManagedInstance> generator_;
  Variable* float_result_ = nullptr;
  Variable* int_result_ = nullptr;
  Variable* vector_result_ = nullptr;
  test::ScriptArrayVars arrays_{m_.module()};
};

TEST_F(RandomGeneratorApiTest, DeclaresTheClassAndBindsTheNativesInOrder) {
  ASSERT_NE(type_, nullptr);
  EXPECT_TRUE(linked_);
  EXPECT_EQ(API::RandomGeneratorClassRegistrator.GetPriority(), 1u);
  EXPECT_STREQ(type_->GetInstanceTypeName(), "RandomGenerator");
  const std::vector<test::ExpectedNative> natives = {
      "SetSeed",     "GenerateRandomPoint", "GenerateRandomPointInRadius",
      "RandFloat01", "RandFloatXY",         "RandGaussFloat",
      "RandInt",     "RandIntInclusive",
  };
  test::ExpectNativesInOrder(type_, natives);

  // Scripts must declare it.
  CParser parser;
  ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
  // Setting the flag again puts the class back to undeclared, which Link must refuse.
  type_->typeFlags |= TYPE_NATIVE;
  EXPECT_FALSE(API::RandomGeneratorClassRegistrator.Link(args));
  EXPECT_EQ(parser.error_count(), 1u);
}

// A new generator advances the engine's state once and starts from its draw scaled to
// 0 ... 32766; a class derived from it makes generators too.
TEST_F(RandomGeneratorApiTest, NewGeneratorsSeedFromTheEngineState) {
  ASSERT_NE(type_, nullptr);
  // The engine state is global, so it is put back at the end. The checks in between are EXPECT, so
  // a failing one does not skip that.
  const uint32_t saved = GetEngineRandomState();
  SetEngineRandomState(0);
  RefPtr<ManagedInstance> first = MakeInstanceRef(type_->NewInstance(false));
  // From state 0 one step gives 0 * 214013 + 2531011.
  EXPECT_EQ(GetEngineRandomState(), 2531011u);
  // The draw is 2531011 >> 16 = 38, and 38 * 32767 >> 15 rounds down to a seed of 37. The largest
  // draw, 32767, gives 32766.
  EXPECT_EQ(static_cast<RandomGenerator*>(static_cast<Instance*>(first.Get()))->seed,
            (38u * 32767u) >> 15);

  Class* derived = type_->CreateTemplatedClass(m_.module(), "MyGenerator", 0);
  m_.module()->AddType(derived, 0);
  EXPECT_EQ(derived->nativeSize, type_->nativeSize);
  RefPtr<ManagedInstance> second = MakeInstanceRef(derived->NewInstance(false));
  // Unsigned arithmetic wraps at 32 bits, as the generator's state does.
  const uint32_t expected = 2531011u * 214013u + 2531011u;
  EXPECT_EQ(GetEngineRandomState(), expected);
  EXPECT_EQ(static_cast<RandomGenerator*>(static_cast<Instance*>(second.Get()))->seed,
            (((expected >> 16) & 0x7FFF) * 32767u) >> 15);
  SetEngineRandomState(saved);
}

TEST_F(RandomGeneratorApiTest, SeededDrawsFollowTheGenerator) {
  ASSERT_NE(type_, nullptr);
  Call("SetSeed", {Int(0)}, int_result_);
  // Seed 0 steps to 2531011, whose bits from 16 up give the draw 38.
  EXPECT_EQ(CallFloat("RandFloat01"), 38 * kUnit);
  EXPECT_EQ(Generator().seed, 2531011u);
  // The largest draw gives exactly 1, so the range includes its upper end.
  EXPECT_EQ(32767 * kUnit, 1.0f);

  // RandFloatXY maps the same draw onto the range.
  Call("SetSeed", {Int(0)}, int_result_);
  // About 10.0116. The comparison is exact, so the order of the operations matters: scale the
  // draw, multiply by the width, add the minimum.
  EXPECT_EQ(CallFloat("RandFloatXY", {Float(10), Float(20)}), 38 * kUnit * 10 + 10);

  // A negative seed is the same 32 bits.
  Call("SetSeed", {Int(-1)}, int_result_);
  EXPECT_EQ(Generator().seed, 0xFFFFFFFFu);
  CallFloat("RandFloat01");
  EXPECT_EQ(Generator().seed, 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST_F(RandomGeneratorApiTest, RandIntRangesAndDrawCounts) {
  ASSERT_NE(type_, nullptr);
  Call("SetSeed", {Int(7)}, int_result_);
  // The upper bound is excluded, so equal bounds leave an empty range, and the minimum comes back.
  EXPECT_EQ(CallInt("RandInt", {Int(5), Int(5)}), 5);
  EXPECT_EQ(Generator().seed, 7u);  // no draw
  // With the upper bound included there is one possible value, yet a draw is still spent on it.
  EXPECT_EQ(CallInt("RandIntInclusive", {Int(5), Int(5)}), 5);
  EXPECT_EQ(Generator().seed, 7u * 214013u + 2531011u);  // one draw
  const uint32_t before = Generator().seed;
  // Here the inclusive width, 5 - 6 + 1, is 0, the same empty range as equal bounds in RandInt.
  EXPECT_EQ(CallInt("RandIntInclusive", {Int(6), Int(5)}), 6);  // min = max + 1: no draw
  EXPECT_EQ(Generator().seed, before);

  // The exact value of one draw: 38 * 100000 / 32768 = 115.
  Call("SetSeed", {Int(0)}, int_result_);
  // The division is by 32768, not 32767, so even the largest draw stays below the upper bound:
  // 32767 * 100000 / 32768 = 99996.
  EXPECT_EQ(CallInt("RandInt", {Int(0), Int(100000)}), 115);

  struct Case {
    int32_t min, max;
    int64_t low, high;  // the result lies in [low, high]
  };
  // For the reversed range the width is -20 and the offsets run from 0 to -19, which gives 10 down
  // to -9. The full int range has a width of 2^32 - 1, which does not fit in 32 bits.
  const Case cases[] = {
      {0, 100000, 0, 99999},
      {10, -10, -9, 10},  // reversed: (max, min]
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX - 1},
      {-3, 3, -3, 2},
  };
  for (const Case& c : cases) {
    bool reached_low = false;
    for (int i = 0; i < 20000; ++i) {
      const int32_t value = CallInt("RandInt", {Int(c.min), Int(c.max)});
      ASSERT_GE(value, c.low) << c.min << ".." << c.max;
      ASSERT_LE(value, c.high) << c.min << ".." << c.max;
      reached_low = reached_low || value == c.low;
    }
    // Only the narrow ranges must reach their low end. One draw has 32768 values, so 20000 of them
    // may well miss a single value of a wide range.
    if (c.high - c.low < 100) {
      EXPECT_TRUE(reached_low) << c.min << ".." << c.max;
    }
  }
  // The inclusive form reaches its upper end, even at INT32_MAX.
  bool reached_max = false;
  for (int i = 0; i < 20000 && !reached_max; ++i) {
    // One past INT32_MAX would overflow an int. The range has three values, so about one call in
    // three should hit the top and the loop ends early.
    reached_max = CallInt("RandIntInclusive", {Int(INT32_MAX - 2), Int(INT32_MAX)}) == INT32_MAX;
  }
  EXPECT_TRUE(reached_max);
}

TEST_F(RandomGeneratorApiTest, GaussianDrawsHaveTheMeanAndSigma) {
  ASSERT_NE(type_, nullptr);
  // The fixed seed makes the sums the same on every run, so the tolerances cannot fail by chance.
  Call("SetSeed", {Int(12345)}, int_result_);
  constexpr int kDraws = 100000;
  double sum = 0;
  double squares = 0;
  for (int i = 0; i < kDraws; ++i) {
    // The first argument is sigma, the second the mean.
    const double x = CallFloat("RandGaussFloat", {Float(2.0f), Float(5.0f)});
    sum += x;
    squares += x * x;
  }
  const double mean = sum / kDraws;
  // The variance is the mean of the squares minus the square of the mean, here about 29 - 25 = 4.
  // The mean of 100000 draws with sigma 2 strays by about 0.006, well inside 0.03.
  const double sigma = std::sqrt(squares / kDraws - mean * mean);
  EXPECT_NEAR(mean, 5.0, 0.03);
  EXPECT_NEAR(sigma, 2.0, 0.03);
}

TEST_F(RandomGeneratorApiTest, RadiusErrorsAreLoggedAndGiveZero) {
  ASSERT_NE(type_, nullptr);
  Vector3 center{10, 5, 20};
  struct Case {
    float min, max;
    const char* message;
  };
  // Equal radii are refused as well, since the minimum must be strictly lower. The second case
  // also has a negative minimum, but the message about the maximum is the one that must appear.
  // The third has a valid order and maximum, which leaves only its minimum to complain about.
  const Case cases[] = {
      {2, 2,
       "GenerateRandomPointInRadius minRadius (2.000000) must be lower than maxRadius "
       "(2.000000)"},
      {-2, -1, "GenerateRandomPointInRadius maxRadius (-1.000000) must be greater than zero"},
      {-1, 3, "GenerateRandomPointInRadius minRadius (-1.000000) must be greater or equal to zero"},
  };
  Call("SetSeed", {Int(3)}, int_result_);
  for (const Case& c : cases) {
    const uint32_t first = GetLogHistory().GetEntryCount();
    const Vector3 point = CallVector("GenerateRandomPointInRadius",
                                     {Float(c.min), Float(c.max), VectorArg(&center), Int(1)});
    // Zeros rather than the -99 marker show that the native writes its result even when it refuses
    // the radii.
    EXPECT_EQ(std::vector<float>({point.x, point.y, point.z}), (std::vector<float>{0, 0, 0}));
    const std::string log = test::LogTextSince(first);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("SCRIPT"), std::string::npos) << log;
    EXPECT_EQ(Generator().seed, 3u);  // no draw
  }
}

TEST_F(RandomGeneratorApiTest, PointsInRadiusLieInTheRingOnTheGround) {
  ASSERT_NE(type_, nullptr);
  Vector3 center{10, 5, 20};
  for (int uniform = 0; uniform < 2; ++uniform) {
    for (int i = 0; i < 2000; ++i) {
      const Vector3 p = CallVector("GenerateRandomPointInRadius",
                                   {Float(1), Float(3), VectorArg(&center), Int(uniform)});
      // The center's height of 5 is ignored; only x and z are used.
      EXPECT_EQ(p.y, 0.0f);
      const float d = std::hypot(p.x - center.x, p.z - center.z);
      // The slack covers the rounding from adding the center and subtracting it again.
      ASSERT_GE(d, 1.0f - 1e-4f);
      ASSERT_LE(d, 3.0f + 1e-4f);
    }
  }
  // The exact point of known draws: seed 0 gives 38 and then the draw of the next state.
  Call("SetSeed", {Int(0)}, int_result_);
  // The second state is 505908858, which gives the draw 7719.
  const uint32_t second = ((2531011u * 214013u + 2531011u) >> 16) & 0x7FFF;
  const Vector3 p =
      CallVector("GenerateRandomPointInRadius", {Float(0), Float(1), VectorArg(&center), Int(0)});
  // The first draw sets the angle and the second the distance, so swapping them would change the
  // point. Here the angle is about 0.0073 radians and the distance 7719 / 32767, about 0.236.
  const float angle = 38 * 0.00019175345f;
  const float d = static_cast<float>(second) * kUnit;
  EXPECT_FLOAT_EQ(p.x, center.x + std::cos(angle) * d);
  EXPECT_FLOAT_EQ(p.z, center.z + std::sin(angle) * d);
}

TEST_F(RandomGeneratorApiTest, PointsInPolygonAndTheBoundedSearch) {
  ASSERT_NE(type_, nullptr);
  Vector3 min{-10, 7, -10};
  Vector3 max{10, 7, 10};
  // A triangle with x, z >= 0 and x + z <= 4.
  const std::vector<float> triangle = {0, 0, 4, 0, 0, 4};
  // The triangle covers 8 of the rectangle's 400 square units, so a point takes about 50 attempts
  // on average. The attempt limit must stay well above that for this loop to pass.
  for (int i = 0; i < 200; ++i) {
    const Vector3 p =
        CallVector("GenerateRandomPoint", {Polygon(triangle), VectorArg(&min), VectorArg(&max)});
    // The rectangle's height of 7 does not reach the result.
    EXPECT_EQ(p.y, 0.0f);
    ASSERT_GE(p.x, 0.0f);
    ASSERT_GE(p.z, 0.0f);
    ASSERT_LE(p.x + p.z, 4.0f + 1e-5f);
  }

  // Nothing to find: fewer than three points (also an odd trailing value) ends at once; a
  // polygon outside the rectangle ends after the bounded number of attempts. Both give zero.
  Call("SetSeed", {Int(1)}, int_result_);
  // Five floats make two points and a stray value, still too few for a polygon.
  for (const std::vector<float>& too_small : {std::vector<float>{}, {0, 0, 4, 0, 1}}) {
    const Vector3 p =
        CallVector("GenerateRandomPoint", {Polygon(too_small), VectorArg(&min), VectorArg(&max)});
    EXPECT_EQ(std::vector<float>({p.x, p.y, p.z}), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(Generator().seed, 1u);
  }
  // The polygon starts at 50 on both axes and the rectangle ends at 10, so no attempt can succeed.
  const Vector3 p = CallVector(
      "GenerateRandomPoint", {Polygon({50, 50, 60, 50, 50, 60}), VectorArg(&min), VectorArg(&max)});
  EXPECT_EQ(std::vector<float>({p.x, p.y, p.z}), (std::vector<float>{0, 0, 0}));
  uint32_t state = 1;
  // Each attempt takes two draws, one for x and one for z, so the final seed tells the exact
  // number of attempts.
  for (uint32_t i = 0; i < 2 * API::kMaxRandomPointAttempts; ++i)
    state = state * 214013u + 2531011u;
  EXPECT_EQ(Generator().seed, state);

  // A large polygon the rectangle never meets: every attempt tests all its edges, so there are
  // fewer attempts, and more points than the cap are refused with the VM's error and no draw.
  test::RaisedErrors raised(m_.root());
  // Places the points on a circle of radius 1 around (100, 100), far outside the rectangle, and
  // returns two floats for each.
  const auto far_polygon = [](uint32_t points) {
    std::vector<float> values;
    for (uint32_t i = 0; i < points; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
      values.push_back(100 + std::cos(angle));
      values.push_back(100 + std::sin(angle));
    }
    return values;
  };
  constexpr uint32_t kLarge = 4096;
  Call("SetSeed", {Int(1)}, int_result_);
  // An empty text means that the call raised no error.
  EXPECT_EQ(raised.By([&] {
    CallVector("GenerateRandomPoint",
               {Polygon(far_polygon(kLarge)), VectorArg(&min), VectorArg(&max)});
  }),
            "");
  state = 1;
  // The attempts are the edge test budget divided by the number of points. This count holds only
  // while that quotient is no higher than the general attempt limit.
  for (uint32_t i = 0; i < 2 * (API::kMaxRandomPointEdgeTests / kLarge); ++i)
    state = state * 214013u + 2531011u;
  EXPECT_EQ(Generator().seed, state);

  Call("SetSeed", {Int(1)}, int_result_);
  // Starts as ones, so the zeros checked below must come from the call.
  Vector3 refused{1, 1, 1};
  EXPECT_EQ(raised.By([&] {
    refused = CallVector(
        "GenerateRandomPoint",
        {Polygon(far_polygon(API::kMaxRandomPolygonPoints + 1)), VectorArg(&min), VectorArg(&max)});
  }),
            "RandomGenerator.GenerateRandomPoint: point count 65537 is above the limit 65536");
  EXPECT_EQ(std::vector<float>({refused.x, refused.y, refused.z}), (std::vector<float>{0, 0, 0}));
  // The unchanged seed shows that the point count is checked before the first draw.
  EXPECT_EQ(Generator().seed, 1u);
}

}  // namespace
}  // namespace tsr
