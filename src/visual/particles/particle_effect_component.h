#pragma once
// ParticleEffectComponent: shows a ParticleEffect on an entity. It keeps one live emitter per
// definition, lets scripts read and change their parameters by EmitterParam code, and updates
// them either at once (synchronous) or as a job the world runs with the frame's other particle
// jobs. Each update picks a level of detail from the cameras, samples the wind and gathers the
// objects particles may hit; the effect's emitters together may light the scene.
//
//   auto component = std::make_unique<ParticleEffectComponent>(effect, data, owner);
//   component->SetWorld({&scene, &wind, &query});
//   component->Simulate(30, 1.0f / 60.0f, kUpdateSynchronous);

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/objects/vobject_component.h"
#include "visual/particles/particle_effect.h"
#include "visual/particles/particle_emitter.h"

namespace tsr {

class Entity;
class ParticleEffectUpdateJob;
class ParticlePrefabSpawner;
class ParticleWorldQuery;
class WeakPtrTracker;
class WorldRenderScene;
struct WorldWind;

// Component flag: the world's wind acts on the effect.
inline constexpr uint32_t kComponentParticleWind = 0x100;

// Simulate runs at most this many steps, however many it is asked for: a minute at 60 steps
// per second. SimulateMultiStep makes the steps of a longer duration longer instead.
inline constexpr uint32_t kMaxSimulateSteps = 3600;

// Parent velocities above this (m/s) are taken for teleports and ignored.
inline constexpr float kMaxParentSpeed = 2058.0f;

// What an effect uses of the world it is in; any part may be missing.
struct ParticleWorldLink {
  WorldRenderScene* scene = nullptr;
  const WorldWind* wind = nullptr;
  ParticleWorldQuery* query = nullptr;
  // Makes the entities of prefab particles; without it they have none.
  ParticlePrefabSpawner* prefabs = nullptr;
};

class ParticleEffectComponent : public VObjectComponent {
  TSR_TYPED_ITEM(ParticleEffectComponent, VObjectComponent);

 public:
  ParticleEffectComponent(RefPtr<ParticleEffect> effect, RefPtr<VObjectComponentData> data,
                          Entity* owner);
  // Takes its jobs and contacts out of the scene and its light out of the registry.
  ~ParticleEffectComponent() override;

  ParticleEffect* GetEffect() const;
  Entity* GetOwner() const { return owner_; }
  void SetWorld(const ParticleWorldLink& world) { world_ = world; }
  const ParticleWorldLink& GetWorld() const { return world_; }

  // --- Parameters by EmitterParam code -----------------------------------------------------
  // `value` points at a Vector3 for the vector codes, an int32_t for the flags and
  // ACTIVE_PARTICLES, else a float. False for a bad index (negative included) or code.
  bool GetEmitterParam(int32_t index, int32_t code, void* value) const;
  // Index -1 writes every emitter. False for a bad index or code, for ACTIVE_PARTICLES, and
  // for a value that is not finite; then no emitter changes. Lifetimes, rates, sizes and air
  // resistances below 0 are held at 0, CURRENT_TIME to [0, EMITTING_TIME].
  bool SetEmitterParam(int32_t index, int32_t code, const void* value);

  uint32_t GetNumEmitters() const { return static_cast<uint32_t>(emitters_.size()); }
  ParticleEmitter& GetEmitter(uint32_t index) { return emitters_[index]; }
  const ParticleEmitter& GetEmitter(uint32_t index) const { return emitters_[index]; }
  uint32_t GetNumParticles() const;

  // --- Parent motion ---------------------------------------------------------------------------
  // Both ignore a vector that is not finite.
  void InvalidatePrevPos(const Vector3& velocity);
  void OverridePrevPos(const Vector3& position);
  // The entity whose physics velocity the effect inherits (held weakly), or null.
  void SetVelocitySource(Entity* entity);
  void CheckParentVelocity();
  const Vector3& GetParentVelocity() const { return parent_velocity_; }

  // --- Updates ---------------------------------------------------------------------------------
  // Restarts every emitter; with `clear` the parent motion is forgotten too.
  void Restart(bool clear);
  // `steps` updates (at most kMaxSimulateSteps) of `step_duration` (finite and positive, else
  // nothing happens): at once with kUpdateSynchronous, else as one job. True once the effect
  // has finished.
  bool Simulate(uint32_t steps, float step_duration, uint32_t update_flags);
  // ceil(max(MinFPS, steps_per_second) x duration) steps (at most kMaxSimulateSteps) covering
  // `duration`; nothing unless the duration is finite and positive.
  bool SimulateMultiStep(float duration, float steps_per_second, uint32_t update_flags);
  // One update of every emitter; true when every emitter has ended.
  bool UpdateAllEmitters(Entity* owner, float step_duration, uint32_t update_flags, bool async);
  uint32_t GetLodLevel(const Entity* owner) const;

  bool IsFinished() const { return finished_ != 0; }
  void SetFinished(bool finished) { finished_ = finished ? 1 : 0; }
  bool IsJobPending() const { return job_pending_.load() != 0; }
  bool IsLightRegistered() const { return light_registered_ != 0; }
  const Aabb& GetWorldParticleBounds() const { return world_bounds_; }
  const Aabb& GetLocalParticleBounds() const { return local_bounds_; }

  // The scene's side of the job chain.
  ParticleEffectUpdateJob* GetPendingJob() const { return pending_job_; }
  void SetPendingJob(ParticleEffectUpdateJob* job) { pending_job_ = job; }
  // `job` has run (or was dropped) and is about to be freed.
  void OnUpdateJobReleased(const ParticleEffectUpdateJob* job);

 private:
  Matrix34 OwnerMatrix(const Entity* owner) const;
  // Moves and makes the entities of prefab particles; false when a handler this ran took the
  // component along.
  bool UpdatePrefabEntities();
  void UpdateLight();
  // Fills the context's collision objects; returns the heap part the caller frees.
  void GatherCollisionObjects(Entity* owner, EmitterUpdateContext& context, float step_duration,
                              std::vector<Entity*>& objects);

  Entity* owner_;
  ParticleWorldLink world_;
  std::vector<ParticleEmitter> emitters_;
  int32_t min_fps_ = 0;
  uint32_t finished_ = 0;
  Aabb world_bounds_{};
  Aabb local_bounds_{};
  ParticleEffectUpdateJob* pending_job_ = nullptr;
  RefPtr<WeakPtrTracker> velocity_source_;
  double last_update_time_ = 0.0;
  Vector3 prev_position_{};
  Vector3 parent_velocity_{};
  uint8_t prev_position_valid_ = 0;
  uint8_t light_registered_ = 0;
  std::atomic<int32_t> job_pending_{0};
  // Expires with the component: walks that run handlers check it after each call.
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
  // Entities made for prefab particles run handlers, which may simulate this effect again.
  bool updating_prefabs_ = false;
};

}  // namespace tsr
