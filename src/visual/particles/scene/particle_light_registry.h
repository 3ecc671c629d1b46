#pragma once
// ParticleLightRegistry: the lights of particle effects that the renderer reads, one per effect
// component, each kept only while it is bright enough to matter.
//
//   registry.Register(component, position, radius, max_intensity, colour, clip_ev, shadow,
//                     camera_factor);

#include <cstdint>

#include "system/containers/hash_map.h"
#include "system/math/math_types.h"
#include "system/threads/critical_section.h"

namespace tsr {

struct ParticleLight {
  Vector3 position{};
  float radius = 0.0f;
  Vector4 colour{};
  float clipEV = 0.0f;
  uint8_t castShadow = 0;
};

class ParticleLightRegistry {
 public:
  // Registers or updates `component`'s light, or erases it when the light is below its clip
  // level or its limits leave no radius; true when it is registered. `camera_factor` is the
  // world's factor of its last active camera.
  bool Register(const void* component, const Vector3& position, float radius, float max_intensity,
                const Vector4& colour, float clip_ev, bool cast_shadow, float camera_factor);
  void Unregister(const void* component);

  // A copy of `component`'s light; false when it has none.
  bool Find(const void* component, ParticleLight& out) const;
  uint32_t Count() const;

 private:
  mutable CriticalSection lock_;
  HashMap<const void*, ParticleLight> lights_;
};

}  // namespace tsr
