#pragma once
// Particle collision presets: an effect names the preset its colliding particles use, and the
// preset gives the interaction layers they hit and whether the ocean counts. The presets live in
// the physics settings, above this library: physics installs the resolver at start-up. Without
// one no name resolves (and such effects collide with nothing).
//
//   SetParticleCollisionPresetResolver(&FindPresetInPhysicsSettings);  // physics, at start-up
//   ParticleCollisionPreset preset;
//   if (ResolveParticleCollisionPreset("Debris", preset)) mask = preset.layerMask;

#include <cstdint>

namespace tsr {

struct ParticleCollisionPreset {
  uint32_t layerMask = 0;
  bool ocean = false;
};

// Fills `out` with the preset named `name` (empty: the default preset); false when there is none.
using ParticleCollisionPresetResolver = bool (*)(const char* name, ParticleCollisionPreset& out);

// Installs the resolver (null removes it) and returns the one it replaces.
ParticleCollisionPresetResolver SetParticleCollisionPresetResolver(
    ParticleCollisionPresetResolver resolver);
// Asks the installed resolver; false without one. A null name counts as empty.
bool ResolveParticleCollisionPreset(const char* name, ParticleCollisionPreset& out);

}  // namespace tsr
