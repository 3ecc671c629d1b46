/*
 * Turns plain scalar functions into natives of the script class "Math" and binds them by name. A
 * native reads its arguments by index, computes, and hands the value to a result writer together
 * with funct->result. Simple float functions go through the UnaryFloat and BinaryFloat templates,
 * the smoothing ones through Smooth, and the rest compute in place or call the shared math and
 * noise functions. The uniform random natives draw from the C runtime generator that Randomize
 * seeds, while RandomGaussFloat uses the engine's random state. MathRegistrator carries the class
 * name, and its BindNatives passes the class on to LinkMathMethods.
 */
#include "scriptapi/math/math_api.h"

#include <cmath>
#include <cstdint>

#include "platform/process/c_random.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "scriptapi/math/math_functions.h"
#include "system/math/noise.h"
#include "system/time/timer.h"

namespace tsr {
namespace {

constexpr float kIntRangeLimit = 2147483648.0f;  // 2^31: floats this large are whole already

// A draw of the C runtime generator as a fraction of its range, 0 to 1 inclusive.
double RandomFraction() {
  // The divisor is a double so that the division is not done in integers, which would give 0 for
  // every draw but the top one.
  return CRand() / static_cast<double>(kCRandMax);
}

// The wrapped function is a template argument, so it is fixed at compile time and needs no place
// in the ScriptArgs signature.
template <float (*Fn)(float)>
void UnaryFloat(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, Fn(GetFloatArg(args, 0)));
}

// Script argument 0 becomes the first parameter, which fixes the order scripts use: y before x for
// Atan2, base before exponent for Pow.
template <float (*Fn)(float, float)>
void BinaryFloat(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, Fn(GetFloatArg(args, 0), GetFloatArg(args, 1)));
}

// The C library's functions as plain float functions (their overload sets cannot be named).
float RoundHalfAway(float x) {
  // Halves go away from zero whatever the rounding mode: 2.5 gives 3 and -2.5 gives -3.
  return std::round(x);
}
float FloorWhole(float x) {
  return std::fabs(x) < kIntRangeLimit ? std::floor(x) : x;
}
float CeilWhole(float x) {
  return std::fabs(x) < kIntRangeLimit ? std::ceil(x) : x;
}
// Keeps a value such as 1.0000001, left by rounding in a dot product, from turning asin or acos
// into NaN. NaN fails both comparisons and passes through.
float ClampUnit(float x) {
  return x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
}
float SinOf(float x) {
  return std::sin(x);
}
float CosOf(float x) {
  return std::cos(x);
}
float TanOf(float x) {
  return std::tan(x);
}
float AsinOf(float x) {
  return std::asin(ClampUnit(x));
}
float AcosOf(float x) {
  return std::acos(ClampUnit(x));
}
// The signs of both arguments choose the quadrant, so (1, -1) gives three quarters of pi where
// atan(y / x) would give minus one quarter.
float Atan2Of(float y, float x) {
  return std::atan2(y, x);
}
float PowOf(float x, float y) {
  return std::pow(x, y);
}
// The result keeps the sign of x: -1 and 3 give -1, where Repeat gives 2. A zero y gives NaN
// without a script error.
float ModOf(float x, float y) {
  return std::fmod(x, y);
}
float AbsOf(float x) {
  return std::fabs(x);
}
float SqrtOf(float x) {
  return std::sqrt(x);
}
// As with the other two logarithms, 0 gives minus infinity and a negative number NaN, without a
// script error.
float Log2Of(float x) {
  return std::log2(x);
}
float Log10Of(float x) {
  return std::log10(x);
}
float LogOf(float x) {
  return std::log(x);
}
// A comparison with NaN is false, so a NaN on either side selects a here and b in MaxOf. Swapping
// operands or branches would change which argument scripts get back.
float MinOf(float a, float b) {
  return a > b ? b : a;
}
float MaxOf(float a, float b) {
  return a >= b ? a : b;
}

// The smoothing natives share their arguments; the velocity (argument 2) goes back out.
using SmoothStep = float (*)(float, float, float&, float, float, float);

template <SmoothStep Step>
void Smooth(ScriptArgs* args, Funct* funct) {
  float velocity = GetFloatArg(args, 2);
  // Step changes velocity through its reference, so it must finish before the write back to
  // argument 2. Scripts carry that velocity from one step to the next.
  const float result = Step(GetFloatArg(args, 0), GetFloatArg(args, 1), velocity,
                            GetFloatArg(args, 3), GetFloatArg(args, 4), GetFloatArg(args, 5));
  SetFloatOutArg(args, 2, velocity);
  SetFloatResult(funct->result, result);
}

}  // namespace

namespace Math {

void Round(ScriptArgs* args, Funct* funct) {
  UnaryFloat<RoundHalfAway>(args, funct);
}
void Floor(ScriptArgs* args, Funct* funct) {
  UnaryFloat<FloorWhole>(args, funct);
}
void Ceil(ScriptArgs* args, Funct* funct) {
  UnaryFloat<CeilWhole>(args, funct);
}
void Min(ScriptArgs* args, Funct* funct) {
  BinaryFloat<MinOf>(args, funct);
}
void Max(ScriptArgs* args, Funct* funct) {
  BinaryFloat<MaxOf>(args, funct);
}
void Sin(ScriptArgs* args, Funct* funct) {
  UnaryFloat<SinOf>(args, funct);
}
void Cos(ScriptArgs* args, Funct* funct) {
  UnaryFloat<CosOf>(args, funct);
}
void Tan(ScriptArgs* args, Funct* funct) {
  UnaryFloat<TanOf>(args, funct);
}
void Asin(ScriptArgs* args, Funct* funct) {
  UnaryFloat<AsinOf>(args, funct);
}
void Acos(ScriptArgs* args, Funct* funct) {
  UnaryFloat<AcosOf>(args, funct);
}
void Atan2(ScriptArgs* args, Funct* funct) {
  BinaryFloat<Atan2Of>(args, funct);
}
void Pow(ScriptArgs* args, Funct* funct) {
  BinaryFloat<PowOf>(args, funct);
}
void Mod(ScriptArgs* args, Funct* funct) {
  BinaryFloat<ModOf>(args, funct);
}
void AbsFloat(ScriptArgs* args, Funct* funct) {
  UnaryFloat<AbsOf>(args, funct);
}

// Worked for -5: as unsigned it is 4294967291, and 0 minus that wraps to 5.
void AbsInt(ScriptArgs* args, Funct* funct) {
  const int32_t x = GetIntArg(args, 0);
  // Negated as unsigned: the smallest int has no positive counterpart and stays as it is.
  const uint32_t magnitude = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  SetIntResult(funct->result, static_cast<int32_t>(magnitude));
}

void Sqrt(ScriptArgs* args, Funct* funct) {
  UnaryFloat<SqrtOf>(args, funct);
}
void Log2(ScriptArgs* args, Funct* funct) {
  UnaryFloat<Log2Of>(args, funct);
}
void Log10(ScriptArgs* args, Funct* funct) {
  UnaryFloat<Log10Of>(args, funct);
}
void Log(ScriptArgs* args, Funct* funct) {
  UnaryFloat<LogOf>(args, funct);
}

// The tsr:: qualifier is needed because the bare name inside this namespace finds the native
// itself, not the shared function.
void SmoothCD(ScriptArgs* args, Funct* funct) {
  Smooth<tsr::SmoothCD>(args, funct);
}
void SmoothCDPI2PI(ScriptArgs* args, Funct* funct) {
  Smooth<tsr::SmoothCDPI2PI>(args, funct);
}
void SmoothSpring(ScriptArgs* args, Funct* funct) {
  Smooth<SpringStep>(args, funct);
}

void PerlinNoise(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result,
                 PerlinNoise3(GetFloatArg(args, 0), GetFloatArg(args, 1), GetFloatArg(args, 2)));
}
void PerlinNoise01(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, tsr::PerlinNoise01(GetFloatArg(args, 0), GetFloatArg(args, 1),
                                                   GetFloatArg(args, 2)));
}
void SimplexNoise1D(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, GradientNoise1D(GetFloatArg(args, 0)));
}

// With 0 and 10 the top draw scales to 10 and is brought down to 9, and a max equal to min gives
// min.
void RandomInt(ScriptArgs* args, Funct* funct) {
  SetIntResult(funct->result, RandomIntRange(GetIntArg(args, 0), GetIntArg(args, 1)));
}

void Randomize(ScriptArgs* args, Funct* funct) {
  int32_t seed = GetIntArg(args, 0);
  // Only the low 32 bits of the tick count are kept. Since the seed used is returned, a script can
  // pass it back later to repeat the sequence.
  if (seed == -1) seed = static_cast<int32_t>(static_cast<uint32_t>(GetPerfTicks()));
  CSRand(static_cast<uint32_t>(seed));
  SetIntResult(funct->result, seed);
}

// Taking 1e-5 off the range makes the top draw for 0 and 1 come out as 0.99999. The work is done
// in double because a float range of 1000 would lose so small a step.
void RandomFloat(ScriptArgs* args, Funct* funct) {
  const double min = GetFloatArg(args, 0);
  const double max = GetFloatArg(args, 1);
  SetFloatResult(funct->result, static_cast<float>(RandomFraction() * ((max - min) - 1e-5) + min));
}

// Sigma is argument 0 and scales the deviate before the mean is added, so a sigma of 0 gives the
// mean.
void RandomGaussFloat(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, tsr::RandomGaussFloat(GetFloatArg(args, 0), GetFloatArg(args, 1)));
}

void RandomIntInclusive(ScriptArgs* args, Funct* funct) {
  // max + 1 wraps as the 32-bit value it is.
  const auto end = static_cast<int32_t>(static_cast<uint32_t>(GetIntArg(args, 1)) + 1u);
  // RandomIntRange leaves its upper bound out, hence the added 1: for 1 and 6 the end is 7, and 1
  // to 6 can come out.
  SetIntResult(funct->result, RandomIntRange(GetIntArg(args, 0), end));
}

void RandomFloatInclusive(ScriptArgs* args, Funct* funct) {
  const float min = GetFloatArg(args, 0);
  const float max = GetFloatArg(args, 1);
  // Nothing is taken off the range here, so for 2 and 5 the fraction 0 gives 2 and the fraction 1
  // gives 5.
  SetFloatResult(funct->result, static_cast<float>(RandomFraction() * (max - min)) + min);
}

void RandomFloat01(ScriptArgs* /*args*/, Funct* funct) {
  SetFloatResult(funct->result, static_cast<float>(RandomFraction()));
}

// A negative remainder is lifted by one length: -1 with length 3 gives 2. After a division by zero
// error the returned 0 is still written as the result.
void Repeat(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, MathRepeat(GetFloatArg(args, 0), GetFloatArg(args, 1)));
}

// Values outside the source range are extrapolated, not clamped: 15 from 0..10 onto 0..100 gives
// 150. An empty source range gives an infinity or NaN and raises no script error.
void Map(ScriptArgs* args, Funct* funct) {
  const float value = GetFloatArg(args, 0);
  const float from_min = GetFloatArg(args, 1);
  const float from_max = GetFloatArg(args, 2);
  const float to_min = GetFloatArg(args, 3);
  const float to_max = GetFloatArg(args, 4);
  SetFloatResult(funct->result,
                 (value - from_min) / (from_max - from_min) * (to_max - to_min) + to_min);
}

void MapAngle(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, MathMapAngle(GetFloatArg(args, 0), GetFloatArg(args, 1),
                                             GetFloatArg(args, 2), GetFloatArg(args, 3)));
}

// Both ends count as inside. NaN is in no range, and a min above max gives false for every value.
void IsInRange(ScriptArgs* args, Funct* funct) {
  const float value = GetFloatArg(args, 0);
  SetBoolResult(funct->result, GetFloatArg(args, 1) <= value && value <= GetFloatArg(args, 2));
}

void IsInRangeSharp(ScriptArgs* args, Funct* funct) {
  const float value = GetFloatArg(args, 0);
  SetBoolResult(funct->result, GetFloatArg(args, 1) < value && value < GetFloatArg(args, 2));
}

// The lower bound is tested first, which matters when min exceeds max: with min 10 and max 0, 5
// gives 10 but 12 gives 0.
void Clamp(ScriptArgs* args, Funct* funct) {
  const float value = GetFloatArg(args, 0);
  const float min = GetFloatArg(args, 1);
  const float max = GetFloatArg(args, 2);
  SetFloatResult(funct->result, value >= min ? (value > max ? max : value) : min);
}

void ClampInt(ScriptArgs* args, Funct* funct) {
  const int32_t value = GetIntArg(args, 0);
  const int32_t min = GetIntArg(args, 1);
  const int32_t max = GetIntArg(args, 2);
  SetIntResult(funct->result, value >= min ? (max >= value ? value : max) : min);
}

// The factor is not limited to 0..1: from 10 to 20, 0.25 gives 12.5 and 1.5 gives 25.
void Lerp(ScriptArgs* args, Funct* funct) {
  const float a = GetFloatArg(args, 0);
  SetFloatResult(funct->result, (GetFloatArg(args, 1) - a) * GetFloatArg(args, 2) + a);
}

void InverseLerp(ScriptArgs* args, Funct* funct) {
  const float a = GetFloatArg(args, 0);
  const float b = GetFloatArg(args, 1);
  if (b == a) {
    // The error needs a current script context, but the return does not depend on it, so the
    // division is skipped either way.
    if (ScriptContext* vm = CurrentScriptVM) vm->Error("Division by zero", 1);
    return;
  }
  SetFloatResult(funct->result, (GetFloatArg(args, 2) - a) / (b - a));
}

}  // namespace Math

namespace API {

void LinkMathMethods(ScriptContext* context, Class* type) {
  // Typing the entry as ScriptNative lets the compiler check each signature in the table, since
  // the later cast to void* drops that check.
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"Round", Math::Round},
      {"Floor", Math::Floor},
      {"Ceil", Math::Ceil},
      {"Min", Math::Min},
      {"Max", Math::Max},
      {"Sin", Math::Sin},
      {"Cos", Math::Cos},
      {"Tan", Math::Tan},
      {"Asin", Math::Asin},
      {"Acos", Math::Acos},
      {"Atan2", Math::Atan2},
      {"Pow", Math::Pow},
      {"Mod", Math::Mod},
      {"AbsFloat", Math::AbsFloat},
      {"AbsInt", Math::AbsInt},
      {"Sqrt", Math::Sqrt},
      {"Log2", Math::Log2},
      {"Log10", Math::Log10},
      {"Log", Math::Log},
      {"SmoothCD", Math::SmoothCD},
      {"SmoothCDPI2PI", Math::SmoothCDPI2PI},
      {"SmoothSpring", Math::SmoothSpring},
      {"PerlinNoise", Math::PerlinNoise},
      {"PerlinNoise01", Math::PerlinNoise01},
      {"SimplexNoise1D", Math::SimplexNoise1D},
      {"RandomInt", Math::RandomInt},
      {"Randomize", Math::Randomize},
      {"RandomFloat", Math::RandomFloat},
      {"RandomGaussFloat", Math::RandomGaussFloat},
      {"RandomIntInclusive", Math::RandomIntInclusive},
      {"RandomFloatInclusive", Math::RandomFloatInclusive},
      {"RandomFloat01", Math::RandomFloat01},
      {"Repeat", Math::Repeat},
      {"Map", Math::Map},
      {"MapAngle", Math::MapAngle},
      {"IsInRange", Math::IsInRange},
      {"IsInRangeSharp", Math::IsInRangeSharp},
      {"Clamp", Math::Clamp},
      {"ClampInt", Math::ClampInt},
      {"Lerp", Math::Lerp},
      {"InverseLerp", Math::InverseLerp},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

MathAPI::MathAPI() : APIRegistrator("Math") {}

void MathAPI::BindNatives(ScriptContext* context, Class* type) {
  LinkMathMethods(context, type);
}

// Constructed during static initialization, in no fixed order against globals of other source
// files.
MathAPI MathRegistrator;

}  // namespace API

}  // namespace tsr
