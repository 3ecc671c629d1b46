/*
 * Turns a list of curve keys into the fixed table of samples that particle curves hold. Both
 * public functions copy the finite keys into a common key type and pass them to one template,
 * which sorts them by time and fills the table in a single walk. The caller's keys are left
 * unchanged.
 */
#include "visual/particles/particle_curve_resample.h"
#include "system/math/finite.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tsr {
namespace {

template <class V>
struct Key {
  float time;
  V value;
};

// Weighted so that keys of opposite sign near the float limit cannot overflow.
float Lerp(float a, float b, float f) {
  return a * (1.0f - f) + b * f;
}
Vector3 Lerp(const Vector3& a, const Vector3& b, float f) {
  return a * (1.0f - f) + b * f;
}

template <class V>
ParticleCurveOf<V> Resample(std::vector<Key<V>>& keys, const ParticleCurveOf<V>& fallback) {
  if (keys.empty()) return fallback;
  ParticleCurveOf<V> curve;
  if (keys.size() == 1) {
    curve.constant = keys[0].value;
    return curve;
  }
  // Stable, so keys with equal times keep their list order and form a step: with (0.5, 2) before
  // (0.5, 4), samples below 0.5 run towards 2 and those from 0.5 on start at 4.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key<V>& a, const Key<V>& b) { return a.time < b.time; });
  curve.constant = keys.front().value;
  curve.samples.resize(kParticleCurveSampleCount);
  size_t next = 0;  // the first key later than t
  for (uint32_t i = 0; i < kParticleCurveSampleCount; ++i) {
    // Both ends are sampled: t is 0 at the first index and exactly 1 at the last.
    const float t = static_cast<float>(i) / static_cast<float>(kParticleCurveSampleCount - 1);
    while (next < keys.size() && keys[next].time <= t) ++next;
    if (next == 0) {
      curve.samples[i] = keys.front().value;
    } else if (next == keys.size()) {
      curve.samples[i] = keys.back().value;
    } else {
      const Key<V>& a = keys[next - 1];
      const Key<V>& b = keys[next];
      // b is later than t and a is not, so the span is positive.
      curve.samples[i] = Lerp(a.value, b.value, (t - a.time) / (b.time - a.time));
    }
  }
  return curve;
}

}  // namespace

ParticleCurve ResampleParticleCurve(std::span<const Vector2> keys, const ParticleCurve& fallback) {
  std::vector<Key<float>> finite;
  finite.reserve(keys.size());
  for (const Vector2& key : keys) {
    // Tested before the sort, since a NaN time would break the ordering that the comparison needs.
    if (IsFinite(key.x) && IsFinite(key.y)) finite.push_back({key.x, key.y});
  }
  return Resample(finite, fallback);
}

ParticleColorCurve ResampleParticleColorCurve(std::span<const Vector4> keys,
                                              const ParticleColorCurve& fallback) {
  std::vector<Key<Vector3>> finite;
  finite.reserve(keys.size());
  for (const Vector4& key : keys) {
    const Vector3 colour = {key.y, key.z, key.w};
    if (IsFinite(key.x) && IsFinite(colour)) finite.push_back({key.x, colour});
  }
  return Resample(finite, fallback);
}

}  // namespace tsr
