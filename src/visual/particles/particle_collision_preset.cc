#include "visual/particles/particle_collision_preset.h"

#include <atomic>

namespace tsr {
namespace {

// Installed once at start-up and read by effects loading on any thread.
std::atomic<ParticleCollisionPresetResolver> g_resolver{nullptr};

}  // namespace

ParticleCollisionPresetResolver SetParticleCollisionPresetResolver(
    ParticleCollisionPresetResolver resolver) {
  return g_resolver.exchange(resolver);
}

bool ResolveParticleCollisionPreset(const char* name, ParticleCollisionPreset& out) {
  const ParticleCollisionPresetResolver resolver = g_resolver.load();
  return resolver != nullptr && resolver(name != nullptr ? name : "", out);
}

}  // namespace tsr
