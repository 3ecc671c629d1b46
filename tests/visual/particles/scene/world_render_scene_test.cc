#include "visual/particles/scene/world_render_scene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/entity_events.h"
#include "entity_runtime/entities/entity.h"
#include "script/instances/weak_ptr.h"
#include "support/process/job_scheduling.h"
#include "support/worlds/particle_test_world.h"
#include "visual/particles/particle_effect_update_job.h"

namespace tsr {
namespace {

using test::ParticleTestWorld;
using test::PointEmitter;

constexpr float kSceneStep = 1.0f / 60.0f;

TEST(WorldRenderSceneTest, CameraPlanesAndDepth) {
  WorldRenderScene scene;
  // No active camera: every point is infinitely deep.
  scene.cameras[0].enabled = 1;
  scene.cameraPlanes[0].lodWeight = 0.0f;
  scene.cameras[3].enabled = 0;
  scene.cameraPlanes[3].lodWeight = 1.0f;
  scene.RefreshCameraPlanes();
  EXPECT_EQ(scene.CameraDepth({1.0f, 2.0f, 3.0f}), FLT_MAX);
  EXPECT_EQ(scene.cameraPlanes[3].lodWeight, 0.0f);

  // Two cameras looking along +z from z = 0 and along -x from x = 10: the nearer plane wins.
  scene.cameras[1] = {1, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1.0f};
  scene.cameraPlanes[1].lodWeight = 1.0f;
  scene.cameras[4] = {1, {10.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 1.0f};
  scene.cameraPlanes[4].lodWeight = 1.0f;
  // Planes are refreshed once per frame stamp.
  scene.RefreshCameraPlanes();
  EXPECT_EQ(scene.CameraDepth({0.0f, 0.0f, 5.0f}), FLT_MAX);
  scene.frameStamp = 1;
  scene.RefreshCameraPlanes();
  EXPECT_EQ(scene.lastActiveCamera, 4u);
  EXPECT_FLOAT_EQ(scene.CameraDepth({0.0f, 0.0f, 5.0f}), 5.0f);
  EXPECT_FLOAT_EQ(scene.CameraDepth({8.0f, 0.0f, 5.0f}), 2.0f);
}

TEST(WorldRenderSceneTest, LightsBelowTheirClipLevelAreNotKept) {
  ParticleLightRegistry registry;
  const int key = 0;
  // Brightest channel 2^3 = 8 over clip level 2: registered, radius from the limits.
  EXPECT_TRUE(registry.Register(&key, {1, 2, 3}, 4.0f, 8.0f, {8, 1, 1, 1}, 2.0f, true, 1.0f));
  ParticleLight light;
  ASSERT_TRUE(registry.Find(&key, light));
  // base 1: f = radius; lv2 = 3 - 2 = 1, g = 1 < 16: f = 1.
  EXPECT_FLOAT_EQ(light.radius, 1.0f);
  EXPECT_EQ(light.castShadow, 1);
  // Below the clip level (2^1.9 < 2^2): removed, and never registered again.
  EXPECT_FALSE(registry.Register(&key, {1, 2, 3}, 4.0f, 8.0f, {3.7f, 1, 1, 1}, 2.0f, true, 1.0f));
  EXPECT_EQ(registry.Count(), 0u);
  EXPECT_FALSE(registry.Register(&key, {}, 4.0f, 8.0f, {0, 0, 0, 1}, -100.0f, false, 1.0f));
  EXPECT_EQ(registry.Count(), 0u);
}

TEST(WorldRenderSceneTest, JobsOfOneEffectAreChained) {
  ParticleTestWorld world;
  ParticleEffectComponent* effect = world.MakeComponent({PointEmitter()});
  ParticleEffectUpdateJob* first =
      ParticleEffectUpdateJob::Create(world.owner, effect, 2, kSceneStep, 0);
  ParticleEffectUpdateJob* second =
      ParticleEffectUpdateJob::Create(world.owner, effect, 3, kSceneStep, 0);
  world.scene.QueueUpdateJob(first);
  world.scene.QueueUpdateJob(second);
  EXPECT_EQ(effect->GetPendingJob(), second);
  // The second waits for the first: one prerequisite in its state, one dependant of the first.
  EXPECT_EQ(static_cast<uint32_t>(second->state.load()) & kJobStateLowMask, 1u);
  EXPECT_EQ(first->flags.load() & kJobDependantCountMask, 1u);

  auto scheduler = test::StartScheduler(2);
  world.scene.RunUpdateJobs();
  EXPECT_EQ(world.scene.GetQueuedJobCount(), 0u);
  EXPECT_EQ(effect->GetPendingJob(), nullptr);
  // Five updates ran, in order: the first emits one particle, the others 100/s of 1/60 s.
  ParticleTestWorld sync_world;
  ParticleEffectComponent* sync = sync_world.MakeComponent({PointEmitter()});
  sync->Simulate(5, kSceneStep, kUpdateSynchronous);
  EXPECT_EQ(effect->GetNumParticles(), sync->GetNumParticles());
}

TEST(WorldRenderSceneTest, AGoingEffectTakesItsJobsAlong) {
  ParticleTestWorld world;
  ParticleEffectComponent* effect = world.MakeComponent({PointEmitter()});
  effect->Simulate(3, kSceneStep, 0);
  EXPECT_EQ(world.scene.GetQueuedJobCount(), 1u);
  world.components.clear();  // under ASan: the job must not run on the freed component
  EXPECT_EQ(world.scene.GetQueuedJobCount(), 0u);
  world.scene.RunUpdateJobs();
}

// Counts CONTACT events and keeps the last contact record.
class ContactRecorder final : public EntityComponent {
 public:
  uint32_t GetEventMask() const override { return EntityEvents::CONTACT; }
  void OnContact(Entity* entity, void* other, intptr_t contact) override {
    ++contacts;
    last = *reinterpret_cast<const ParticleContactData*>(contact);
  }
  int contacts = 0;
  ParticleContactData last;
};

// A prefab emitter with one particle whose slot holds `entity`.
ParticleEffectComponent* PrefabEffectWithOneParticle(ParticleTestWorld& world, Entity* entity) {
  ParticleEmitterDefinition definition = PointEmitter();
  definition.BirthRate = 1.0f;
  definition.definitionFlags |= kEmitterPrefab;
  ParticleEffectComponent* effect = world.MakeComponent({definition});
  effect->Simulate(1, kSceneStep, kUpdateSynchronous);
  ParticleEmitter& emitter = effect->GetEmitter(0);
  EXPECT_EQ(emitter.liveCount, 1u);
  emitter.prefabSlots[0].entity = RefPtr<WeakPtrTracker>(entity->GetWeakRef());
  return effect;
}

TEST(WorldRenderSceneTest, ContactsReachOnlyTheEntityStillInTheSlot) {
  ParticleTestWorld world;
  Entity* particle = new Entity();
  auto* recorder = new ContactRecorder();
  particle->AddComponent(recorder);
  particle->OnEventMaskChanged(particle->GetOwnEventMask());
  ParticleEffectComponent* effect = PrefabEffectWithOneParticle(world, particle);
  ParticleEmitter& emitter = effect->GetEmitter(0);

  const auto queue = [&](Entity* collided) {
    ParticleContact contact;
    contact.component = effect;
    contact.emitter = &emitter;
    contact.particleEntity = RefPtr<WeakPtrTracker>(collided->GetWeakRef());
    contact.particleIndex = 0;
    contact.normal = {0.0f, 1.0f, 0.0f};
    contact.velocity = {0.0f, 2.0f, 0.0f};
    world.scene.QueueContact(std::move(contact));
  };
  queue(particle);
  world.scene.DispatchParticleContacts();
  EXPECT_EQ(recorder->contacts, 1);
  EXPECT_FLOAT_EQ(recorder->last.velocityAfter[0].y, 2.0f);
  EXPECT_EQ(world.scene.GetQueuedContactCount(), 0u);

  // The slot now shows another entity: the contact of the old one is dropped.
  Entity* replacement = new Entity();
  emitter.prefabSlots[0].entity = RefPtr<WeakPtrTracker>(replacement->GetWeakRef());
  queue(particle);
  world.scene.DispatchParticleContacts();
  EXPECT_EQ(recorder->contacts, 1);

  // The entity that collided is gone: nothing is sent (ASan: nothing reads it).
  queue(replacement);
  replacement->Delete();
  world.scene.DispatchParticleContacts();
  EXPECT_EQ(world.scene.GetQueuedContactCount(), 0u);
  particle->Delete();
}

TEST(WorldRenderSceneTest, JobsLeavePrefabDeletionsToTheWorld) {
  auto scheduler = test::StartScheduler(1);
  ParticleTestWorld world;
  Entity* prefab = new Entity();
  RefPtr<WeakPtrTracker> tracker(prefab->GetWeakRef());
  ParticleEffectComponent* effect = PrefabEffectWithOneParticle(world, prefab);
  // The particle dies in the job's update: its entity is queued, not deleted on the worker.
  effect->GetEmitter(0).ages[0] = 0.999f;
  effect->Simulate(1, kSceneStep, 0);
  world.scene.RunUpdateJobs();
  EXPECT_EQ(effect->GetEmitter(0).prefabSlots[0].entity.Get(), nullptr);
  EXPECT_EQ(world.scene.GetQueuedDeleteCount(), 1u);
  EXPECT_NE(tracker->target, nullptr);
  world.scene.DeleteQueuedEntities();
  EXPECT_EQ(tracker->target, nullptr);
  EXPECT_EQ(world.scene.GetQueuedDeleteCount(), 0u);

  // An entity deleted meanwhile is skipped.
  Entity* other = new Entity();
  RefPtr<WeakPtrTracker> other_tracker(other->GetWeakRef());
  world.scene.QueueEntityDelete(other);
  other->Delete();
  world.scene.DeleteQueuedEntities();
  EXPECT_EQ(other_tracker->target, nullptr);
}

TEST(WorldRenderSceneTest, SynchronousUpdatesDeletePrefabsWithTheirChildren) {
  ParticleTestWorld world;
  Entity* prefab = new Entity();
  Entity* child = new Entity();
  ASSERT_TRUE(prefab->AddChild(child, -1, false, nullptr, false));
  RefPtr<WeakPtrTracker> prefab_tracker(prefab->GetWeakRef());
  RefPtr<WeakPtrTracker> child_tracker(child->GetWeakRef());
  ParticleEffectComponent* effect = PrefabEffectWithOneParticle(world, prefab);
  effect->GetEmitter(0).ages[0] = 0.999f;
  effect->Simulate(1, kSceneStep, kUpdateSynchronous);
  EXPECT_EQ(prefab_tracker->target, nullptr);
  EXPECT_EQ(child_tracker->target, nullptr);
  EXPECT_EQ(world.scene.GetQueuedDeleteCount(), 0u);
}

}  // namespace
}  // namespace tsr
