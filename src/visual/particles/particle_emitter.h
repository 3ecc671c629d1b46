#pragma once
// ParticleEmitter: the live state of one emitter of an effect: parameters seeded from its
// definition (scripts change them by EmitterParam code) and a ring of particles. UpdateEmitter
// advances the particles four at a time, then emits new ones for the step.
//
//   ParticleEmitter emitter;
//   emitter.Init(definition);
//   bool ended = UpdateEmitter(emitter, context, 1.0f / 60.0f);

#include <cstdint>
#include <memory>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/particles/particle_emitter_definition.h"
#include "visual/particles/particle_store.h"
#include "visual/particles/scene/wind.h"

namespace tsr {

class BaseContainer;
class Entity;
class ParticleEffectComponent;
class ParticleWorldQuery;
class WeakPtrTracker;
class WorldRenderScene;
struct WorldWind;

// Particles die this far (squared, m²) from their owner.
inline constexpr float kParticleMaxDistanceSq = 10000.0f;
// No particle moves faster than this (m/s).
inline constexpr float kParticleMaxSpeed = 2058.0f;

// The entity a prefab particle shows (held weakly) and how it turns.
struct PrefabParticleSlot {
  RefPtr<WeakPtrTracker> entity;
  // The space the rotation axes turn in (random with kEmitterRandomRotationSpace).
  Quaternion randomSpace{0.0f, 0.0f, 0.0f, 1.0f};
  Quaternion randomOrientation{0.0f, 0.0f, 0.0f, 1.0f};
  // Turns +y onto the velocity, catching up with it over time (kEmitterVelAngle).
  Quaternion velocityOrientation{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 rotationAngles{};  // radians, each in [0, 2 pi)
  Vector3 angularSpeed{};    // radians/s per axis
};

struct ParticleEmitter {
  ParticleEmitter();
  ~ParticleEmitter();
  ParticleEmitter(ParticleEmitter&&) noexcept;
  ParticleEmitter& operator=(ParticleEmitter&&) noexcept;

  // Seeds the parameters from `definition` and makes room for its MaxNum particles.
  void Init(const ParticleEmitterDefinition& definition);

  uint32_t liveCount = 0;
  ParticleStore particles;
  // Normalised age per slot (particles.PaddedCapacity() of them); negative = free.
  std::unique_ptr<float[]> ages;
  // Prefab emitters only: a slot per particle slot, and the prefab's entity source, loaded
  // when the first entity is made (null when the name loads none).
  std::unique_ptr<PrefabParticleSlot[]> prefabSlots;
  RefPtr<BaseContainer> prefabSource;
  bool prefabLoaded = false;
  uint32_t ringEnd = 0;
  uint32_t ringStart = 0;
  // Emission time not yet turned into particles; +inf right after a reset.
  float emitRemainder = 0.0f;
  float currentTime = 0.0f;
  float timeScale = 1.0f;
  Vector3 shapeSize{};
  uint32_t capacity = 1;
  float velocity = 0.0f;
  float velocityRnd = 0.0f;
  float velocityAffect = 0.0f;
  Vector3 offset{};
  Vector3 angles{};  // degrees
  Vector3 coneAngle{};
  float gravityScale = 0.0f;
  float gravityScaleRnd = 0.0f;
  float size = 0.0f;
  float sizeRnd = 0.0f;
  float stretch = 0.0f;
  float lifetime = 0.0f;
  float lifetimeRnd = 0.0f;
  float birthRate = 0.0f;
  float birthRateRnd = 0.0f;
  float birthRateVel = 0.0f;
  float rotationSpeed = 0.0f;  // radians/s
  float airResistance = 0.0f;
  float airResistanceRnd = 0.0f;
  float emittingTime = 0.0f;
  float spring = 0.0f;
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  float centerX = 0.0f;
  float centerY = 0.0f;
  float maxLv = 0.0f;
  uint32_t emitterFlags = 0;
  Aabb emitterBounds{};
  float azimuth = 0.0f;
  float smoothedSpeed = 0.0f;
};

// Bits of EmitterUpdateContext::updateFlags.
enum EmitterUpdateFlag : uint32_t {
  // A non-repeating emitter at the end of its emitting time starts the period again.
  kUpdateRestartPeriod = 1,
  kUpdateSynchronous = 2,
};

// The objects a collision query gathered, and the settings traces run with.
struct ParticleCollisionObjects {
  Entity* const* objects = nullptr;
  uint32_t count = 0;
  uint32_t layerMask = 0;
  uint32_t queryFlags = 0;
};

// One update of one effect, shared by its emitters.
struct EmitterUpdateContext {
  ParticleEffectComponent* component = nullptr;
  WorldRenderScene* scene = nullptr;
  const WorldWind* wind = nullptr;
  ParticleWorldQuery* query = nullptr;
  // The owner's world matrix; axes normalised for a scaled owner.
  Matrix34 ownerMatrix{};
  uint32_t updateFlags = 0;
  uint32_t lodLevel = 0;
  uint32_t queryHandle = 0;
  ParticleCollisionObjects collision;
  const ParticleEmitterDefinition* definition = nullptr;
  uint8_t async = 0;
  GlobalWind globalWind;
  uint32_t windMask = 0;
  // What the emitters read of the component.
  int32_t minFps = 0;
  Vector3 parentVelocity{};
  Vector3 prevPosition{};
  bool prevPositionValid = false;
  Aabb* worldBounds = nullptr;
  Aabb* localBounds = nullptr;
  // Prefab entities killed by a synchronous update, deleted once the update is over: deleting
  // runs handlers, which must not meet the emitters half way through.
  std::vector<RefPtr<WeakPtrTracker>>* entitiesToDelete = nullptr;
};

// Deletes `entity`'s descendants, then the entity, unless it is already being destroyed
// (prefab_particles.cc).
void DeleteParticleEntity(Entity* entity);

// A curve at t, t clamped to [0, 1] (NaN: 0); a curve without samples gives its constant.
float SampleCurve(const ParticleCurve& curve, float t);
Vector3 SampleCurve(const ParticleColorCurve& curve, float t);

// Advances `emitter` by `dt`; true when it has ended (not repeating, past its emitting time and
// no particle left).
bool UpdateEmitter(ParticleEmitter& emitter, EmitterUpdateContext& context, float dt);
// No particles, the first update emits at once; the time into the period stays.
void ResetEmitter(ParticleEmitter& emitter);
// The emitter's light colour (r, g, b, 1), zero without its light.
Vector4 EmitterLightColour(const ParticleEmitter& emitter, const WorldRenderScene* scene,
                           const ParticleEmitterDefinition& definition);
float EmitterLightMaxIntensity(const ParticleEmitter& emitter, const WorldRenderScene* scene,
                               const ParticleEmitterDefinition& definition);
// The air's velocity at `point` as this emitter feels it.
Vector3 EmitterWindVelocity(const EmitterUpdateContext& context, const Vector3& point);

}  // namespace tsr
