/*
 * Keeps the camera planes for depth queries and three queues that carry work from the effects'
 * updates to the end of the frame: jobs, contacts and entity deletions. Jobs and deletions are
 * swapped out under the lock and processed without it, while contacts are sent with the lock held.
 * Jobs and contacts point at their component by raw pointer, so a component has to be taken out
 * through ForgetComponent before it goes. Entities are tracked weakly and looked up again at the
 * moment of use.
 */
#include "visual/particles/scene/world_render_scene.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/entities/entity.h"
#include "script/instances/weak_ptr.h"
#include "system/jobs/job_scheduler.h"
#include "visual/particles/particle_effect_component.h"
#include "visual/particles/particle_effect_update_job.h"
#include "visual/particles/particle_emitter.h"

namespace tsr {
namespace {

// Null for a missing tracker and for one whose target is gone. The cast is unchecked, so the
// tracker must be one taken from an Entity.
Entity* TrackedEntity(const WeakPtrTracker* tracker) {
  WeakPtrBase* target = tracker != nullptr ? tracker->target : nullptr;
  return target != nullptr ? static_cast<Entity*>(ManagedInstance::FromWeakBase(target)) : nullptr;
}

}  // namespace

WorldRenderScene::WorldRenderScene() = default;

// The jobs' components are still called here, so they must outlive the scene or have left it
// through ForgetComponent.
WorldRenderScene::~WorldRenderScene() {
  for (ParticleEffectUpdateJob* job : update_jobs_) {
    job->GetComponent()->OnUpdateJobReleased(job);
    delete job;
  }
}

void WorldRenderScene::RefreshCameraPlanes() {
  if (frameStamp == planesStamp) return;
  planesStamp = frameStamp;
  lastActiveCamera = 0;
  for (uint32_t k = 0; k < kSceneCameraSlots; ++k) {
    CameraPlane& plane = cameraPlanes[k];
    // The negated comparison also rejects a NaN weight. Zeroing the weight lets CameraDepth test
    // that field alone.
    if (cameras[k].enabled == 0 || !(plane.lodWeight > 0.0f)) {
      plane.lodWeight = 0.0f;
      plane.planeOffset = FLT_MAX;
      continue;
    }
    // The camera's own position along its view direction. A camera at z = 10 looking along +z has
    // offset 10, so a point at z = 25 gets depth 15 in CameraDepth.
    plane.planeOffset = Dot(cameras[k].position, cameras[k].forward);
    lastActiveCamera = k;
  }
}

float WorldRenderScene::CameraDepth(const Vector3& point) const {
  float depth = FLT_MAX;
  for (uint32_t k = 0; k <= lastActiveCamera && k < kSceneCameraSlots; ++k) {
    if (cameraPlanes[k].lodWeight > 0.0f) {
      // Points behind a camera have negative depth, and the minimum keeps it.
      depth = std::min(depth, Dot(cameras[k].forward, point) - cameraPlanes[k].planeOffset);
    }
  }
  return depth;
}

float WorldRenderScene::GetCameraLodFactor(uint32_t camera) const {
  return camera < kSceneCameraSlots ? cameras[camera].lodFactor : 1.0f;
}

void WorldRenderScene::QueueUpdateJob(ParticleEffectUpdateJob* job) {
  CriticalSectionGuard guard(lock_);
  ParticleEffectComponent* component = job->GetComponent();
  if (ParticleEffectUpdateJob* pending = component->GetPendingJob()) {
    // Jobs of one effect never overlap: the new one waits for the pending one.
    JobScheduler::AddDependency(pending, job);
  }
  // The newest job becomes the pending one, so jobs A, B and C of one effect form a chain in which
  // C waits for B and B for A.
  component->SetPendingJob(job);
  update_jobs_.Push(job);
}

void WorldRenderScene::RunUpdateJobs() {
  GenericArray<ParticleEffectUpdateJob*> jobs;
  {
    // The lock covers only the swap, since jobs that queue contacts or deletions need it while
    // they run.
    CriticalSectionGuard guard(lock_);
    std::swap(jobs, update_jobs_);
  }
  if (jobs.IsEmpty()) return;
  if (JobScheduler* scheduler = JobScheduler::Get()) {
    GenericArray<JobCore*> cores;
    cores.Reserve(jobs.Count());
    for (ParticleEffectUpdateJob* job : jobs) cores.Push(job);
    scheduler->Submit(cores.Data(), cores.Count());
    for (ParticleEffectUpdateJob* job : jobs) scheduler->WaitAndHelp(job);
  } else {
    // Chained jobs stand after the jobs they wait for.
    for (ParticleEffectUpdateJob* job : jobs) job->Execute(0);
  }
  // Freed in a separate pass, after the whole batch has finished, because chained jobs are linked
  // to earlier ones.
  for (ParticleEffectUpdateJob* job : jobs) {
    job->GetComponent()->OnUpdateJobReleased(job);
    delete job;
  }
}

uint32_t WorldRenderScene::GetQueuedJobCount() const {
  CriticalSectionGuard guard(lock_);
  return update_jobs_.Count();
}

void WorldRenderScene::QueueContact(ParticleContact contact) {
  CriticalSectionGuard guard(lock_);
  particle_contacts_.Push(std::move(contact));
}

void WorldRenderScene::DispatchParticleContacts() {
  // Stays locked while handlers run, and these may call QueueContact or ForgetComponent on this
  // thread, so the lock must allow re-entry. A nested dispatch returns at once; contacts queued by
  // a handler wait for the next call.
  CriticalSectionGuard guard(lock_);
  if (particle_contacts_.IsEmpty() || dispatching_ != nullptr) return;
  // Handlers may queue contacts or destroy effects: the batch being sent is taken out, and a
  // component that goes clears its entries in it (ForgetComponent).
  GenericArray<ParticleContact> sending;
  std::swap(sending, particle_contacts_);
  dispatching_ = &sending;
  for (uint32_t i = 0; i < sending.Count(); ++i) {
    ParticleContact& contact = sending[i];
    // Tested for each contact in turn, as the handler of an earlier one may have cleared this
    // emitter.
    if (contact.emitter == nullptr || contact.emitter->prefabSlots == nullptr ||
        contact.particleIndex >= contact.emitter->capacity) {
      continue;
    }
    // Only while the slot still holds the entity that collided.
    Entity* particle = TrackedEntity(contact.particleEntity.Get());
    if (particle == nullptr || particle->IsDying() ||
        TrackedEntity(contact.emitter->prefabSlots[contact.particleIndex].entity.Get()) !=
            particle) {
      continue;
    }
    Entity* hit = TrackedEntity(contact.hitEntity.Get());
    ParticleContactData data;
    data.hitObject = contact.hitObject;
    data.normal = contact.normal;
    data.position = contact.position;
    data.velocityAfter[0] = contact.velocity;
    data.velocityBefore[0] = contact.emitter->particles.Velocity(contact.particleIndex);
    // Without a hit entity or its physics, the velocities at index 1 stay zero; the event is sent
    // all the same.
    if (hit != nullptr && hit->GetPhysics() != nullptr) {
      const Vector3 other = hit->GetPhysics()->GetVelocityAt(contact.position);
      data.velocityBefore[1] = other;
      data.velocityAfter[1] = other;
    }
    // Holds both entities across the send, as a handler may destroy things. The contact data lives
    // on the stack, so handlers must not keep its address.
    Entity::Hold hold_particle(particle);
    Entity::Hold hold_hit(hit);
    particle->SendEvent(ContactEvent{hit, reinterpret_cast<intptr_t>(&data)});
  }
  // Reset before the local batch goes out of scope, or ForgetComponent would walk a dead array.
  dispatching_ = nullptr;
}

uint32_t WorldRenderScene::GetQueuedContactCount() const {
  CriticalSectionGuard guard(lock_);
  return particle_contacts_.Count();
}

void WorldRenderScene::QueueEntityDelete(Entity* entity) {
  CriticalSectionGuard guard(lock_);
  entities_to_delete_.Push(RefPtr<WeakPtrTracker>(entity->GetWeakRef()));
}

void WorldRenderScene::DeleteQueuedEntities() {
  GenericArray<RefPtr<WeakPtrTracker>> entities;
  {
    // Deletions queued while this batch is being deleted land in the emptied list and wait for the
    // next call.
    CriticalSectionGuard guard(lock_);
    std::swap(entities, entities_to_delete_);
  }
  for (const RefPtr<WeakPtrTracker>& tracker : entities) {
    // Deleting one may delete another (its child, say): each is looked up afresh.
    if (Entity* entity = TrackedEntity(tracker.Get())) DeleteParticleEntity(entity);
  }
}

uint32_t WorldRenderScene::GetQueuedDeleteCount() const {
  CriticalSectionGuard guard(lock_);
  return entities_to_delete_.Count();
}

void WorldRenderScene::ForgetComponent(const ParticleEffectComponent* component) {
  CriticalSectionGuard guard(lock_);
  // Walks backwards so that a removal does not shift entries still to be checked.
  for (uint32_t i = update_jobs_.Count(); i-- > 0;) {
    ParticleEffectUpdateJob* job = update_jobs_[i];
    if (job->GetComponent() == component) {
      update_jobs_.RemoveAt(i);
      delete job;
    }
  }
  for (uint32_t i = particle_contacts_.Count(); i-- > 0;) {
    if (particle_contacts_[i].component == component) particle_contacts_.RemoveAt(i);
  }
  if (dispatching_ != nullptr) {
    for (ParticleContact& contact : *dispatching_) {
      // Blanked, not removed: the sending loop holds an index and a reference into this array.
      if (contact.component == component) contact.emitter = nullptr;
    }
  }
}

}  // namespace tsr
