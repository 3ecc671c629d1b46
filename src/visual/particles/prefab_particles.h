#pragma once
// Prefab particles: an emitter of type "Prefab" shows each live particle as an instance of its
// prefab, an entity made through the world the first time the synchronous update finds the
// particle without one, then moved and turned with the particle on every synchronous update.
// The particle walk keeps the per-slot turning state (spawn and rotation below); the entity goes
// when the particle dies (KillParticle).
//
//   SpawnPrefabParticle(emitter, definition, slot);           // when a particle is born
//   UpdatePrefabRotation(emitter, definition, step, slot);    // after each integration step
//   UpdatePrefabEntities(emitter, definition, spawner, life);  // on the synchronous path

#include <cstdint>
#include <memory>

#include "entity_runtime/prefabs/entity_spawn.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/particles/particle_emitter.h"

namespace tsr {

class ParticlePrefabSpawner;
class WeakPtrTracker;

// Makes every entity of the prefab's tree and remembers the first one made, its root.
class PrefabEmitterCreateContext : public EntitySpawnHandler {
 public:
  void Decide(EntitySpawnDecision& out, BaseContainer* source, BaseContainer* owning_source,
              bool found_entity_source, bool is_instance_root, bool not_own_instance) override;
  void OnEntityCreated(BaseContainer* source, Entity* entity) override;

  // Held weakly: initialisation handlers may delete it.
  RefPtr<WeakPtrTracker> firstEntity;
};

// Draws the turning state of a particle just written to `slot`.
void SpawnPrefabParticle(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition,
                         uint32_t slot);
// Advances the slot's rotation angles by `step` and turns its velocity orientation toward the
// particle's velocity.
void UpdatePrefabRotation(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition,
                          float step, uint32_t slot);
// The entity's transform for the particle in `slot`: turned, scaled by twice the particle's
// drawn size, placed at the particle (plus the centre offset), in the emitter's particle space.
Matrix34 PrefabParticleTransform(const ParticleEmitter& emitter,
                                 const ParticleEmitterDefinition& definition, uint32_t slot);

// What a prefab walk needs of the effect that runs it. `life` expires when the effect goes:
// creating entities runs handlers, and the walk stops as soon as one took the effect along.
struct PrefabWalk {
  ParticlePrefabSpawner* spawner = nullptr;
  // Where the particles of a local-transform emitter live (the owner's frame).
  Matrix34 ownerMatrix{};
  std::weak_ptr<const int> life;
};

// Moves the entities of the live particles and makes those still missing (the prefab source is
// loaded on first need). False when the effect went away meanwhile: the caller then touches
// nothing of it.
bool UpdatePrefabEntities(ParticleEmitter& emitter, const ParticleEmitterDefinition& definition,
                          const PrefabWalk& walk);

}  // namespace tsr
