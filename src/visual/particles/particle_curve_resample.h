#pragma once
// Resampling of the key lists of particle curves: (time, value) keys in any order and of any
// number become kParticleCurveSampleCount evenly spaced samples, interpolated linearly between
// neighbouring keys and held flat before the first and after the last; one key is a constant.

#include <cstdint>
#include <span>

#include "system/math/math_types.h"
#include "visual/particles/particle_emitter_definition.h"

namespace tsr {

// Keys as the files store them: (time, value) and (time, red, green, blue). Keys with a
// non-finite number are dropped; with none left the curve is `fallback`.
ParticleCurve ResampleParticleCurve(std::span<const Vector2> keys, const ParticleCurve& fallback);
ParticleColorCurve ResampleParticleColorCurve(std::span<const Vector4> keys,
                                              const ParticleColorCurve& fallback);

}  // namespace tsr
