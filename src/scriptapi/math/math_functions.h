#pragma once
// The computations behind the "Math" natives that other script APIs share: smoothing, the
// engine's random ranges and its normal deviate, and the wrap of values and angles into a
// period. Errors ("Division by zero") are raised on CurrentScriptVM.

#include <cstdint>

namespace tsr {

// One step of critically damped smoothing of `value` toward `target`; `velocity` is updated.
// The change per step is limited by max_velocity * smooth_time.
float SmoothCD(float value, float target, float& velocity, float smooth_time, float max_velocity,
               float dt);
// SmoothCD on angles in radians: the target is moved by a turn toward the value when they lie
// more than half a turn apart, and the result is brought into [-pi, pi]. A result that is not
// finite is returned as it is (no number of turns could bring it into range).
float SmoothCDPI2PI(float value, float target, float& velocity, float smooth_time,
                    float max_velocity, float dt);
// One step of a damped spring toward `target`; `velocity` is updated.
float SpringStep(float value, float target, float& velocity, float stiffness, float damping,
                 float dt);

// min + a draw scaled onto [min, max): min when max <= min; the 15-bit draw keeps the values it
// reaches evenly spread but sparse for ranges above 32768.
int32_t RandomIntRange(int32_t min, int32_t max);
// A normal deviate drawn from the engine's random state (an even number of its steps).
float RandomGaussFloat(float sigma, float mean);

// value modulo length, in [0, length) for a positive length; a zero (or non-number) length
// raises "Division by zero" and gives 0.
float MathRepeat(float value, float length);
// The angle wrapped into one period and scaled onto [min, max]; a zero (or non-number) period
// raises "Division by zero" and gives a non-number.
float MathMapAngle(float angle, float period, float min, float max);

}  // namespace tsr
