/*
 * Decides whether a particle light is bright enough to keep, works out its radius and stores it
 * under its component. Register derives the radius from the brightest colour channel, then cuts it
 * by two limits; a light that fails is erased, so an earlier entry does not linger. One lock
 * guards the map.
 */
#include "visual/particles/scene/particle_light_registry.h"

#include <algorithm>
#include <cmath>

namespace tsr {
namespace {

// The radius `f` within the brightness limit `limit` (f² may not exceed it); false when the
// limit leaves nothing.
bool LimitRadius(float limit, float& f) {
  // A limit of 9 cuts a radius of 5 to 3 and leaves a radius of 2 alone.
  if (limit < f * f) {
    if (limit <= 0.0f) return false;
    f = std::sqrt(limit);
  }
  return true;
}

}  // namespace

bool ParticleLightRegistry::Register(const void* component, const Vector3& position, float radius,
                                     float max_intensity, const Vector4& colour, float clip_ev,
                                     bool cast_shadow, float camera_factor) {
  const float m = std::max({colour.x, colour.y, colour.z});
  const float lv = std::log2(m);
  float f = 0.0f;
  bool keep = lv >= clip_ev;
  if (keep) {
    const float base = m / max_intensity;
    // At m equal to max_intensity, base is 1 and f is exactly `radius`.
    f = std::pow(base, 0.2909f) * radius + (base - 1.0f);
    keep = f > 0.0f;
  }
  if (keep) {
    const float lv2 = lv - camera_factor * clip_ev;
    // The cap equals 2^20 - 1, so both branches meet at 20.
    const float g = lv2 >= 20.0f ? 1048575.0f : std::exp2(lv2) - 1.0f;
    keep = LimitRadius(g, f);
  }
  if (keep && m * 250000.0f > 1.0f) {
    keep = LimitRadius(m * 250000.0f - 1.0f, f);
  }
  // NaN in any step (a zero intensity, say) fails the tests above and erases the light.
  if (!keep || !std::isfinite(f)) {
    Unregister(component);
    return false;
  }
  const ParticleLight light{position, f, colour, clip_ev, static_cast<uint8_t>(cast_shadow)};
  // Taken only for the map access; Unregister takes the same lock itself.
  CriticalSectionGuard guard(lock_);
  if (ParticleLight* found = lights_.Get(component)) {
    *found = light;
  } else {
    lights_.Insert(component, light);
  }
  return true;
}

void ParticleLightRegistry::Unregister(const void* component) {
  CriticalSectionGuard guard(lock_);
  lights_.Erase(component);
}

bool ParticleLightRegistry::Find(const void* component, ParticleLight& out) const {
  CriticalSectionGuard guard(lock_);
  const ParticleLight* found = lights_.Get(component);
  if (found == nullptr) return false;
  out = *found;
  return true;
}

uint32_t ParticleLightRegistry::Count() const {
  CriticalSectionGuard guard(lock_);
  return lights_.Count();
}

}  // namespace tsr
