#pragma once
// WorldRenderScene: the part of a world's render scene that particle effects share with the
// renderer: per-camera view planes with the depth query for level of detail, the effect lights,
// the pending particle update jobs (chained per effect), the contacts that become CONTACT events
// for prefab particles, and the prefab entities that jobs leave to the world to delete. The job
// list, the contacts and the deletions share one lock; the light registry has its own.
//
// Each frame the world's owner runs, on the main thread:
//   scene.RefreshCameraPlanes();
//   ... effects update (Simulate queues jobs) ...
//   scene.RunUpdateJobs();              // runs and frees the jobs, clears jobPending
//   scene.DispatchParticleContacts();
//   scene.DeleteQueuedEntities();

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "system/threads/critical_section.h"
#include "visual/particles/scene/particle_light_registry.h"

namespace tsr {

class Entity;
class ParticleEffectComponent;
class ParticleEffectUpdateJob;
class WeakPtrTracker;
struct ParticleEmitter;

inline constexpr uint32_t kSceneCameraSlots = 32;

struct SceneCameraRecord {
  uint32_t enabled = 0;
  Vector3 position{};
  Vector3 forward{0.0f, 0.0f, 1.0f};
  // The camera's exposure factor (used as the divisor of relative light levels and in the light
  // limits).
  float lodFactor = 1.0f;
};

struct CameraPlane {
  // Written by the camera code; only read or zeroed here.
  float lodWeight = 0.0f;
  float planeOffset = 0.0f;
};

// One collision of a prefab particle whose entity listens for CONTACT. The entities are held
// weakly: the contact is sent only when the emitter's slot still holds the particle's entity.
struct ParticleContact {
  ParticleEffectComponent* component = nullptr;
  ParticleEmitter* emitter = nullptr;
  RefPtr<WeakPtrTracker> particleEntity;
  RefPtr<WeakPtrTracker> hitEntity;
  uint64_t hitObject = 0;
  uint32_t particleIndex = 0;
  Vector3 position{};
  Vector3 normal{};
  Vector3 velocity{};
};

// What a CONTACT event of a prefab particle carries (its `contact` value points at it).
struct ParticleContactData {
  uint64_t hitObject = 0;
  Vector3 normal{};
  Vector3 position{};
  // Index 0 the particle, 1 the entity hit: before and after the response.
  Vector3 velocityBefore[2]{};
  Vector3 velocityAfter[2]{};
};

class WorldRenderScene {
 public:
  WorldRenderScene();
  WorldRenderScene(const WorldRenderScene&) = delete;
  WorldRenderScene& operator=(const WorldRenderScene&) = delete;
  // Frees the jobs still queued (without running them).
  ~WorldRenderScene();

  // --- Camera planes --------------------------------------------------------------------
  // Recomputes the planes once per frame stamp.
  void RefreshCameraPlanes();
  // The smallest depth of `point` in front of the active cameras; FLT_MAX when none is active.
  float CameraDepth(const Vector3& point) const;
  float GetCameraLodFactor(uint32_t camera) const;

  // --- Update jobs ------------------------------------------------------------------------
  // Appends `job`; a job of an effect that already has one pending waits for that one.
  void QueueUpdateJob(ParticleEffectUpdateJob* job);
  // Runs every queued job (on the job scheduler when there is one, else here, in order), waits
  // for them, frees them and clears their effects' jobPending. Main thread only.
  void RunUpdateJobs();
  uint32_t GetQueuedJobCount() const;

  // --- Contacts ---------------------------------------------------------------------------
  void QueueContact(ParticleContact contact);
  // Sends each queued contact as a CONTACT event to its particle's entity, when the emitter's
  // slot still holds that entity, and empties the queue.
  void DispatchParticleContacts();
  uint32_t GetQueuedContactCount() const;

  // --- Deferred deletions -----------------------------------------------------------------
  // Prefab entities a job's update killed: the world deletes them after the jobs have run.
  void QueueEntityDelete(Entity* entity);
  // Deletes the queued entities that still exist and are not being destroyed.
  void DeleteQueuedEntities();
  uint32_t GetQueuedDeleteCount() const;

  // A component that goes takes its jobs (not yet run) and contacts out of the scene.
  void ForgetComponent(const ParticleEffectComponent* component);

  SceneCameraRecord cameras[kSceneCameraSlots];
  CameraPlane cameraPlanes[kSceneCameraSlots];
  uint32_t frameStamp = 0;
  // Differs from any frame stamp until the first refresh.
  uint32_t planesStamp = 0xFFFFFFFFu;
  uint32_t lastActiveCamera = 0;
  ParticleLightRegistry effectLights;

 private:
  mutable CriticalSection lock_;
  GenericArray<ParticleEffectUpdateJob*> update_jobs_;
  GenericArray<ParticleContact> particle_contacts_;
  // The contacts being sent: a handler that destroys an effect clears its entries here too.
  GenericArray<ParticleContact>* dispatching_ = nullptr;
  GenericArray<RefPtr<WeakPtrTracker>> entities_to_delete_;
};

}  // namespace tsr
