#pragma once
// The fade curves of source and generator voices, each in two forms: a scalar function of the
// position on the curve (0 to 1), used to continue a new fade from the current volume, and a
// block generator that writes gains four lanes at a time for the mixer. Curve kinds: 1 linear,
// 2 square, 4 smoothstep, 8 cosine, 16 exponential, 32 square root; any other value is the
// constant one (fade in) or constant zero (fade out).

#include <cstdint>

namespace tsr {

// The most gains one block generator call writes (10 ms at 192 kHz fits).
inline constexpr uint32_t kFadeBlockCapacity = 2048;

struct FadeBlock {
  alignas(16) float step[4];  // how far each lane moves per group of four
  float position[4];          // each lane's position on the curve
  // Whole groups of four are written, so up to three gains past the count.
  float gains[kFadeBlockCapacity + 4];
};

using FadeCurve = float (*)(float position);
// Writes gains for `count` positions (at most kFadeBlockCapacity; whole groups of four).
using FadeBlockGenerator = void (*)(uint32_t count, const void* ignored, FadeBlock* block);

struct FadeCurvePair {
  FadeCurve curve;
  FadeBlockGenerator block;
};

// The pair for a command's direction and curve byte.
FadeCurvePair SelectFadeCurve(bool fade_out, uint8_t curve);

float FadeConstantOne(float position);
float FadeConstantZero(float position);
void FadeBlockConstantOne(uint32_t count, const void* ignored, FadeBlock* block);
void FadeBlockConstantZero(uint32_t count, const void* ignored, FadeBlock* block);

// The four-lane forms of the transcendental curves, exposed for their accuracy tests:
// cos(pi * x) by its Taylor polynomial and exp(x) by the single-precision Cephes method.
void CosinePiLanes(const float* x, float* out);
void ExpLanes(const float* x, float* out);

}  // namespace tsr
