#include "audio/dsp/voice_fader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tsr {
namespace {

constexpr float kSilence = 1.1920929e-7f;
constexpr float kSearchTolerance = 0.001f;

// The position on `curve` whose value is `value`, by bisection toward the curve's direction.
float FindPosition(FadeCurve curve, float value) {
  float lo = 0.0f;
  float hi = 1.0f;
  if (curve(1.0f) < curve(0.0f)) std::swap(lo, hi);
  float mid = (lo + hi) * 0.5f;
  do {
    if (curve(mid) > value) {
      hi = mid;
    } else {
      lo = mid;
    }
    mid = (lo + hi) * 0.5f;
  } while (std::fabs(hi - lo) >= kSearchTolerance);
  return std::clamp(mid, 0.0f, 1.0f);
}

}  // namespace

void VoiceFader::Start(uint8_t fade_out, uint8_t curve_kind, uint32_t duration_ms) {
  if (duration_ms == 0) {
    position = 1.0f;
    curve = fade_out == 1 ? FadeConstantZero : FadeConstantOne;
    if (std::fabs(curve(1.0f)) < kSilence) {
      // An immediate fade-out silences the mixer's block form too, not just the scalar one.
      block_generator = FadeBlockConstantZero;
      return;
    }
  }
  const FadeCurvePair pair = SelectFadeCurve(fade_out != 0, curve_kind);
  block_generator = pair.block;
  float new_position = 0.0f;
  if (curve != FadeConstantOne) new_position = FindPosition(pair.curve, curve(position));
  position = new_position;
  curve = pair.curve;
  duration = duration_ms == 0 ? 1.0f : static_cast<float>(duration_ms);
}

}  // namespace tsr
