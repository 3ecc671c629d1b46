#include "scriptapi/math/math_functions.h"

#include <cmath>

#include "platform/process/c_random.h"
#include "script/context/script_context.h"
#include "system/math/angle_map.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

constexpr float kPi = 3.1415927f;
// Beyond this many turns, stepping a turn at a time takes long and, far enough out, no longer
// changes the value at all; the remainder takes over there.
constexpr float kStepwiseWrapLimit = 1024.0f * kTwoPi;

constexpr float kSixth = 0.16666667f;

void RaiseDivisionByZero() {
  if (ScriptContext* vm = CurrentScriptVM) vm->Error("Division by zero", 1);
}

// Also true for a non-number, which no division could use either.
bool IsZeroOrNaN(float x) {
  return !(x < 0.0f || x > 0.0f);
}

float WrapToPi(float angle) {
  if (!std::isfinite(angle)) return angle;
  if (std::fabs(angle) > kStepwiseWrapLimit) angle = std::remainder(angle, kTwoPi);
  while (angle > kPi) angle -= kTwoPi;
  while (angle < -kPi) angle += kTwoPi;
  return angle;
}

}  // namespace

float SmoothCD(float value, float target, float& velocity, float smooth_time, float max_velocity,
               float dt) {
  const float omega = 2.0f / smooth_time;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float max_change = max_velocity * smooth_time;
  float change = value - target;
  if (change < -max_change) {
    change = -max_change;
  } else if (change > max_change) {
    change = max_change;
  }
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  return (value - change) + (change + temp) * e;
}

float SmoothCDPI2PI(float value, float target, float& velocity, float smooth_time,
                    float max_velocity, float dt) {
  // Going the short way round: the target moves a turn toward the value.
  const float apart = target - value;
  if (apart < -kPi) {
    target += kTwoPi;
  } else if (apart > kPi) {
    target -= kTwoPi;
  }
  return WrapToPi(SmoothCD(value, target, velocity, smooth_time, max_velocity, dt));
}

float SpringStep(float value, float target, float& velocity, float stiffness, float damping,
                 float dt) {
  const auto acc = [&](float x, float v) { return (target - x) * stiffness - v * damping; };
  const float h = dt * 0.5f;
  const float v0 = velocity;
  const float k1 = acc(value, v0);
  const float w2 = v0 + k1 * h;
  const float k2 = acc(value + w2 * h, w2);
  const float w3 = v0 + k2 * h;
  const float k3 = acc(value + w3 * h, w3);
  const float w4 = v0 + k3 * dt;
  const float k4 = acc(value + w4 * dt, w4);
  velocity = v0 + dt * kSixth * (k1 + 2.0f * k2 + 2.0f * k3 + k4);
  // The position takes the new velocity where the classic scheme takes the starting one.
  return value + dt * kSixth * (2.0f * w2 + 2.0f * w3 + w4 + velocity);
}

int32_t RandomIntRange(int32_t min, int32_t max) {
  // The difference is taken as a 32-bit value: a true range of 2^31 or more wraps, to an empty
  // range or (max far below min) to a positive one whose sums pass the int range.
  const auto range = static_cast<int32_t>(static_cast<uint32_t>(max) - static_cast<uint32_t>(min));
  if (range <= 0) return min;
  const int64_t step = int64_t{CRand()} * range / kCRandMax;
  const int64_t sum = int64_t{min} + step;
  const int32_t value = sum > INT32_MAX ? min : static_cast<int32_t>(sum);
  // The top draw lands on max itself, which is out.
  return value < max ? value : static_cast<int32_t>(static_cast<uint32_t>(max) - 1u);
}

float RandomGaussFloat(float sigma, float mean) {
  // Ratio of uniforms with the quadratic bounds that spare most logarithms.
  float u;
  float v;
  for (;;) {
    u = static_cast<float>(EngineRandomNext()) * 3.0518509e-5f + 1e-8f;
    v = static_cast<float>(EngineRandomNext()) * 5.2357555e-5f - 0.8578f;
    const float x = u - 0.449871f;
    const float y = std::fabs(v) + 0.386595f;
    const float q = x * x + y * (0.196f * y - 0.25472f * x);
    if (q < 0.27597f) break;
    if (q > 0.27846f) continue;
    if (v * v <= -4.0f * u * u * std::log(u)) break;
  }
  return v * sigma / u + mean;
}

float MathRepeat(float value, float length) {
  if (IsZeroOrNaN(length)) {
    RaiseDivisionByZero();
    return 0.0f;
  }
  const float r = std::fmod(value, length);
  return r >= 0.0f ? r : r + length;
}

float MathMapAngle(float angle, float period, float min, float max) {
  if (IsZeroAnglePeriod(period)) RaiseDivisionByZero();  // and go on: the result is no number
  return MapAngleIntoRange(angle, period, min, max);
}

}  // namespace tsr
