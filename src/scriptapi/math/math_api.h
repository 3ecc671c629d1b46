#pragma once
// The script class "Math": static natives for rounding, trigonometry, logarithms, clamping and
// mapping, smoothing, noise and random numbers. Results follow scalar_values.h.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace Math {

void Round(ScriptArgs* args, Funct* funct);
// Values of magnitude 2^31 or more and non-numbers come back unchanged.
void Floor(ScriptArgs* args, Funct* funct);
void Ceil(ScriptArgs* args, Funct* funct);
// Min gives a non-number first argument back, Max the second argument.
void Min(ScriptArgs* args, Funct* funct);
void Max(ScriptArgs* args, Funct* funct);
void Sin(ScriptArgs* args, Funct* funct);
void Cos(ScriptArgs* args, Funct* funct);
void Tan(ScriptArgs* args, Funct* funct);
// The argument is clamped to [-1, 1] first.
void Asin(ScriptArgs* args, Funct* funct);
void Acos(ScriptArgs* args, Funct* funct);
void Atan2(ScriptArgs* args, Funct* funct);
void Pow(ScriptArgs* args, Funct* funct);
void Mod(ScriptArgs* args, Funct* funct);
void AbsFloat(ScriptArgs* args, Funct* funct);
// The smallest int stays as it is.
void AbsInt(ScriptArgs* args, Funct* funct);
void Sqrt(ScriptArgs* args, Funct* funct);
void Log2(ScriptArgs* args, Funct* funct);
void Log10(ScriptArgs* args, Funct* funct);
void Log(ScriptArgs* args, Funct* funct);
// (val, target, inout velocity, smoothTime, maxVelocity, dt) -> float.
void SmoothCD(ScriptArgs* args, Funct* funct);
void SmoothCDPI2PI(ScriptArgs* args, Funct* funct);
// (val, target, inout velocity, stiffness, damping, dt) -> float.
void SmoothSpring(ScriptArgs* args, Funct* funct);
void PerlinNoise(ScriptArgs* args, Funct* funct);
void PerlinNoise01(ScriptArgs* args, Funct* funct);
void SimplexNoise1D(ScriptArgs* args, Funct* funct);
// From min to max - 1.
void RandomInt(ScriptArgs* args, Funct* funct);
// Seeds the C runtime generator; seed -1 takes the performance counter. Returns the seed used.
void Randomize(ScriptArgs* args, Funct* funct);
// [min, max): max itself never comes out.
void RandomFloat(ScriptArgs* args, Funct* funct);
// (sigma, mean) -> a normal deviate drawn from the engine's random state.
void RandomGaussFloat(ScriptArgs* args, Funct* funct);
void RandomIntInclusive(ScriptArgs* args, Funct* funct);
void RandomFloatInclusive(ScriptArgs* args, Funct* funct);
void RandomFloat01(ScriptArgs* args, Funct* funct);
void Repeat(ScriptArgs* args, Funct* funct);
// Linear map without a check of the source range.
void Map(ScriptArgs* args, Funct* funct);
void MapAngle(ScriptArgs* args, Funct* funct);
void IsInRange(ScriptArgs* args, Funct* funct);
void IsInRangeSharp(ScriptArgs* args, Funct* funct);
// A non-number value gives min.
void Clamp(ScriptArgs* args, Funct* funct);
// A value below min gives min, whatever max says.
void ClampInt(ScriptArgs* args, Funct* funct);
void Lerp(ScriptArgs* args, Funct* funct);
// b == a raises "Division by zero" and writes no result.
void InverseLerp(ScriptArgs* args, Funct* funct);

}  // namespace Math

namespace API {

// Binds the "Math" natives to the class, in their fixed order.
void LinkMathMethods(ScriptContext* context, Class* type);

class MathAPI final : public APIRegistrator {
 public:
  MathAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern MathAPI MathRegistrator;

}  // namespace API

}  // namespace tsr
