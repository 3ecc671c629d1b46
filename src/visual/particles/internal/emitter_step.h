#pragma once
// What emission and the particle walk share within one emitter update.

#include <algorithm>
#include <cstdint>

#include "system/math/math_types.h"
#include "visual/particles/particle_emitter.h"

namespace tsr::particles_internal {

// One update of one emitter.
struct EmitterStep {
  Vector3 origin{};
  // The rotation from the emitter's own angles, and the full world rotation.
  Matrix33 anglesRotation{};
  Matrix33 worldRotation{};
  float step = 0.0f;
  Vector3 prevOrigin{};
  Vector3 inheritedVelocity{};
  float emitterSpeed = 0.0f;
  uint32_t count = 0;
  float t0 = 0.0f;
  float t1 = 0.0f;
};

inline Vector3 Rotate(const Vector3& v, const Matrix33& m) {
  return m.right * v.x + m.up * v.y + m.forward * v.z;
}
inline Vector3 TransformPoint(const Matrix34& m, const Vector3& p) {
  return Rotate(p, m.axes) + m.position;
}
inline Aabb EmptyBox() {
  constexpr float kMax = 3.402823466e+38f;
  return {{kMax, kMax, kMax}, {-kMax, -kMax, -kMax}};
}
inline bool IsEmptyBox(const Aabb& box) {
  return box.min.x > box.max.x;
}
inline void GrowBox(Aabb& box, const Vector3& min, const Vector3& max) {
  box.min = {std::min(box.min.x, min.x), std::min(box.min.y, min.y), std::min(box.min.z, min.z)};
  box.max = {std::max(box.max.x, max.x), std::max(box.max.y, max.y), std::max(box.max.z, max.z)};
}

// The half-extent factor of perspective compensation at `position`: 1 unless the definition
// compensates and the position lies deeper than where compensation starts.
float PerspectiveFactor(const EmitterUpdateContext& context, const Vector3& position);

// Ages, moves, collides and bounds the live particles.
void UpdateParticles(ParticleEmitter& emitter, EmitterUpdateContext& context,
                     const EmitterStep& step);
void KillParticle(ParticleEmitter& emitter, EmitterUpdateContext& context, uint32_t slot);

}  // namespace tsr::particles_internal
