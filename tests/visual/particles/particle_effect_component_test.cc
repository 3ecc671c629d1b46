/*
 * Runs particle effect components in small worlds and checks their parameters, step counts,
 * motion, level of detail, light and jobs. All tests but the last build a ParticleTestWorld, have
 * it make a component and mostly drive that with Simulate. With kUpdateSynchronous the emitters
 * are stepped inside the call; with flags 0 one job waits in the scene until RunUpdateJobs. Parent
 * velocity comes from the owner's movement between the times a test sets in world.query. The last
 * test goes through an entity and a world record, where FinishParticleFrame runs the job.
 */
#include "visual/particles/particle_effect_component.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "entity_runtime/entity_test_support.h"
#include "entity_runtime/world/world_bookkeeping.h"
#include "support/process/capture_log.h"
#include "support/worlds/particle_test_world.h"
#include "visual/particles/emitter_param.h"
#include "visual/particles/particle_effect_update_job.h"
#include "visual/particles/scene/particle_world_record.h"

namespace tsr {
namespace {

using test::ParticleTestWorld;
using test::PointEmitter;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ParticleEffectComponentTest, ParametersByCode) {
  ParticleTestWorld world;
  ParticleEmitterDefinition second = PointEmitter();
  second.EmittingTime = 2.0f;
  ParticleEffectComponent* effect = world.MakeComponent({PointEmitter(), second});
  const float speed = 7.0f;
  float value = 0.0f;

  // Index -1 writes every emitter; a bad code or ACTIVE_PARTICLES changes none.
  EXPECT_TRUE(effect->SetEmitterParam(-1, VELOCITY, &speed));
  EXPECT_EQ(effect->GetEmitter(0).velocity, 7.0f);
  EXPECT_EQ(effect->GetEmitter(1).velocity, 7.0f);
  const float other = 9.0f;
  // 0, 36 and -1 are not parameter codes, while ACTIVE_PARTICLES can be read but not set.
  for (int32_t code : {0, 36, -1, static_cast<int32_t>(ACTIVE_PARTICLES)}) {
    EXPECT_FALSE(effect->SetEmitterParam(-1, code, &other)) << code;
  }
  EXPECT_EQ(effect->GetEmitter(0).velocity, 7.0f);

  // Negative indices other than -1 for setting, and any negative index for reading, fail.
  EXPECT_FALSE(effect->SetEmitterParam(-2, VELOCITY, &other));
  EXPECT_FALSE(effect->SetEmitterParam(2, VELOCITY, &other));
  EXPECT_FALSE(effect->GetEmitterParam(-1, VELOCITY, &value));
  EXPECT_FALSE(effect->GetEmitterParam(2, VELOCITY, &value));

  // CURRENT_TIME clamps to [0, EMITTING_TIME]; EMITTING_TIME is never negative.
  const struct {
    int32_t index;
    int32_t code;
    float set;
    float read;
  } clamps[] = {
      {1, CURRENT_TIME, 5.0f, 2.0f}, {1, CURRENT_TIME, -1.0f, 0.0f},
      {1, CURRENT_TIME, 1.5f, 1.5f}, {0, EMITTING_TIME, -3.0f, 0.0f},
      {0, AVELOCITY, 90.0f, 90.0f},  {0, SIZE, 0.25f, 0.25f},
  };
  // Emitter 1 has an emitting time of 2, so setting its current time to 5 reads back 2 and setting
  // -1 reads back 0. The type behind the value pointer goes with the code: float here, Vector3 for
  // the cone angle, int32_t for flags and the live count.
  for (const auto& c : clamps) {
    EXPECT_TRUE(effect->SetEmitterParam(c.index, c.code, &c.set)) << c.code;
    EXPECT_TRUE(effect->GetEmitterParam(c.index, c.code, &value));
    EXPECT_NEAR(value, c.read, 1e-5f) << c.code << " " << c.set;
  }
  // Angular velocity is passed in degrees and kept in radians: the 90 set above is stored as pi /
  // 2, yet reads back as 90.
  EXPECT_NEAR(effect->GetEmitter(0).rotationSpeed, std::numbers::pi_v<float> / 2.0f, 1e-6f);

  // Vectors: the cone angle is kept in radians; an offset raises hasOffset.
  const Vector3 cone{90.0f, 45.0f, 0.0f};
  EXPECT_TRUE(effect->SetEmitterParam(0, CONEANGLE, &cone));
  EXPECT_NEAR(effect->GetEmitter(0).coneAngle.x, std::numbers::pi_v<float> / 2.0f, 1e-6f);
  const Vector3 offset{0.0f, 1.0f, 0.0f};
  EXPECT_TRUE(effect->SetEmitterParam(0, EMITOFFSET, &offset));
  EXPECT_NE(effect->GetEmitter(0).emitterFlags & kEmitterHasOffset, 0u);
  const Vector3 zero{};
  // The flag follows the value in both directions, so a zero offset must clear it again.
  EXPECT_TRUE(effect->SetEmitterParam(0, EMITOFFSET, &zero));
  EXPECT_EQ(effect->GetEmitter(0).emitterFlags & kEmitterHasOffset, 0u);

  // Flags and the live count read as integers.
  const int32_t on = 1;
  EXPECT_TRUE(effect->SetEmitterParam(0, WIND, &on));
  int32_t flag = 0;
  EXPECT_TRUE(effect->GetEmitterParam(0, WIND, &flag));
  EXPECT_EQ(flag, 1);
  effect->Simulate(3, kStep, kUpdateSynchronous);
  // Starts at -1 so that a read that stores nothing cannot match the live count.
  int32_t live = -1;
  EXPECT_TRUE(effect->GetEmitterParam(0, ACTIVE_PARTICLES, &live));
  EXPECT_EQ(static_cast<uint32_t>(live), effect->GetEmitter(0).liveCount);
}

TEST(ParticleEffectComponentTest, ParameterValuesAreRangeCheckedAndNonFiniteOnesRefused) {
  ParticleTestWorld world;
  ParticleEffectComponent* effect = world.MakeComponent({PointEmitter(), PointEmitter()});
  // Lifetimes, rates and sizes below 0 mean nothing: they are held at 0.
  for (int32_t code : {LIFETIME, LIFETIME_RND, BIRTH_RATE, BIRTH_RATE_RND, SIZE, SIZE_RND,
                       AIR_RESISTANCE, AIR_RESISTANCE_RND, EMITTING_TIME}) {
    const float negative = -2.0f;
    // Starts at neither the 0 expected nor the -2 written, so a read that stores nothing shows up.
    // The zeros stay in emitter 0, which is why the end of this test looks for particles in
    // emitter 1.
    float value = -1.0f;
    EXPECT_TRUE(effect->SetEmitterParam(0, code, &negative)) << code;
    EXPECT_TRUE(effect->GetEmitterParam(0, code, &value));
    EXPECT_EQ(value, 0.0f) << code;
  }
  // Values that are not finite change nothing, on one emitter or on all.
  const float speed = 3.0f;
  ASSERT_TRUE(effect->SetEmitterParam(-1, VELOCITY, &speed));
  for (int32_t code : {VELOCITY, LIFETIME, CURRENT_TIME, EMITTING_TIME, AVELOCITY, MAX_LV}) {
    for (float bad : {kNaN, kInf, -kInf}) {
      float before = 0.0f, after = 0.0f;
      // Emitter 1 was left alone by the loop above. Its value must survive both a direct write and
      // one to all emitters, and the comparison is exact because a refused write leaves the stored
      // number as it was.
      ASSERT_TRUE(effect->GetEmitterParam(1, code, &before));
      EXPECT_FALSE(effect->SetEmitterParam(1, code, &bad)) << code << " " << bad;
      EXPECT_FALSE(effect->SetEmitterParam(-1, code, &bad)) << code << " " << bad;
      ASSERT_TRUE(effect->GetEmitterParam(1, code, &after));
      EXPECT_EQ(after, before) << code << " " << bad;
    }
  }
  EXPECT_EQ(effect->GetEmitter(0).velocity, 3.0f);
  const Vector3 size{1.0f, 2.0f, 3.0f};
  ASSERT_TRUE(effect->SetEmitterParam(0, SHAPE_SIZE, &size));
  // One component that is not finite refuses the whole vector: the size stays 1, 2, 3 and the
  // offset flag is not raised.
  for (const Vector3& bad : {Vector3{kNaN, 0.0f, 0.0f}, Vector3{0.0f, kInf, 0.0f}}) {
    EXPECT_FALSE(effect->SetEmitterParam(0, SHAPE_SIZE, &bad));
    EXPECT_FALSE(effect->SetEmitterParam(0, EMITOFFSET, &bad));
  }
  EXPECT_EQ(effect->GetEmitter(0).shapeSize.y, 2.0f);
  EXPECT_EQ(effect->GetEmitter(0).emitterFlags & kEmitterHasOffset, 0u);

  // The parent's motion, which every particle inherits, keeps its finite values.
  effect->InvalidatePrevPos({1.0f, 2.0f, 3.0f});
  // InvalidatePrevPos takes the parent velocity to go on with, so a NaN accepted here would
  // replace the x of 1 just set.
  effect->InvalidatePrevPos({kNaN, 0.0f, 0.0f});
  EXPECT_EQ(effect->GetParentVelocity().x, 1.0f);
  effect->OverridePrevPos({0.0f, kInf, 0.0f});
  world.query.time = 1.0;
  effect->Simulate(1, kStep, kUpdateSynchronous);
  EXPECT_EQ(effect->GetParentVelocity().x, 1.0f);
  // Emitter 0 was silenced above; emitter 1 still emits, from where the owner is.
  ASSERT_GT(effect->GetEmitter(1).liveCount, 0u);
  EXPECT_TRUE(std::isfinite(effect->GetEmitter(1).particles.Get(0).position.x));
}

TEST(ParticleEffectComponentTest, SimulateRunsNoMoreStepsThanSimulateMultiStep) {
  // Queued: the job carries the capped count.
  ParticleTestWorld job_world;
  ParticleEffectComponent* queued = job_world.MakeComponent({PointEmitter()});
  // The cap is applied by the time the job exists, so the largest count, about 4.3 billion, is
  // already cut in GetSteps.
  queued->Simulate(std::numeric_limits<uint32_t>::max(), kStep, 0);
  ASSERT_NE(queued->GetPendingJob(), nullptr);
  EXPECT_EQ(queued->GetPendingJob()->GetSteps(), kMaxSimulateSteps);

  // Synchronous: a silent emitter with a long period counts the steps in its time.
  ParticleTestWorld sync_world;
  // With steps of 1 s the emitter's time equals the number of steps taken. MinFPS 1 admits a step
  // that long, and with a period of 1e6 s the time does not reach its end within the capped count.
  ParticleEmitterDefinition silent = PointEmitter();
  silent.BirthRate = 0.0f;
  silent.EmittingTime = 1e6f;
  ParticleEffectComponent* sync = sync_world.MakeComponent({silent}, 1);
  sync->Simulate(kMaxSimulateSteps + 1000, 1.0f, kUpdateSynchronous);
  EXPECT_EQ(sync->GetEmitter(0).currentTime, static_cast<float>(kMaxSimulateSteps));
}

TEST(ParticleEffectComponentTest, StepsThatAreNotFiniteAndPositiveAreRefused) {
  ParticleTestWorld world;
  ParticleEffectComponent* effect = world.MakeComponent({PointEmitter()});
  // NaN fails every ordered comparison, so a test such as step <= 0 would not catch it by itself.
  for (float step : {0.0f, -kStep, kNaN, kInf, -kInf}) {
    EXPECT_FALSE(effect->Simulate(1, step, kUpdateSynchronous)) << step;
    EXPECT_FALSE(effect->Simulate(1, step, 0)) << step;
  }
  for (float duration : {0.0f, -0.5f, kNaN, kInf}) {
    EXPECT_FALSE(effect->SimulateMultiStep(duration, 60.0f, kUpdateSynchronous)) << duration;
    EXPECT_FALSE(effect->SimulateMultiStep(duration, 60.0f, 0)) << duration;
  }
  EXPECT_EQ(effect->GetNumParticles(), 0u);
  EXPECT_EQ(world.scene.GetQueuedJobCount(), 0u);
  EXPECT_FALSE(effect->IsJobPending());
  // After nothing but refused calls the remainder is infinite, which is thus the state of an
  // emitter that has not been stepped.
  EXPECT_TRUE(std::isinf(effect->GetEmitter(0).emitRemainder));
}

TEST(ParticleEffectComponentTest, SimulateMultiStepCountsSteps) {
  // The count is the duration times the higher of the two rates: 0.5 s at 30 against 60 gives 30
  // steps, at 120 against 60 it gives 60. A NaN rate drops out in favour of MinFPS. 1e6 s at 60
  // would be 60 million steps and is cut to the cap.
  const struct {
    float duration;
    float steps_per_second;
    int32_t min_fps;
    uint32_t steps;
  } cases[] = {
      {0.5f, 30.0f, 60, 30},                 // MinFPS wins
      {0.5f, 120.0f, 60, 60},                // the caller's rate wins
      {1e6f, 60.0f, 60, kMaxSimulateSteps},  // capped
      {0.5f, kNaN, 60, 30},                  // NaN rate: MinFPS
      {0.5f, 0.0f, 0, 0},                    // no rate at all: nothing
  };
  for (const auto& c : cases) {
    ParticleTestWorld world;
    ParticleEffectComponent* effect = world.MakeComponent({PointEmitter()}, c.min_fps);
    effect->SimulateMultiStep(c.duration, c.steps_per_second, 0);
    // With both rates 0 no job exists, and the checks below would follow a null pointer and divide
    // by 0.
    if (c.steps == 0) {
      EXPECT_EQ(effect->GetPendingJob(), nullptr);
      continue;
    }
    ASSERT_NE(effect->GetPendingJob(), nullptr) << c.duration;
    EXPECT_EQ(effect->GetPendingJob()->GetSteps(), c.steps);
    // The step is the duration over the final count, so a capped run still covers the whole
    // duration, in longer steps.
    EXPECT_FLOAT_EQ(effect->GetPendingJob()->GetStepDuration(),
                    c.duration / static_cast<float>(c.steps));
  }
}

TEST(ParticleEffectComponentTest, JobUpdatesMatchSynchronousOnes) {
  ParticleTestWorld sync_world;
  ParticleEffectComponent* sync = sync_world.MakeComponent({PointEmitter()});
  sync->Simulate(30, kStep, kUpdateSynchronous);

  ParticleTestWorld job_world;
  ParticleEffectComponent* queued = job_world.MakeComponent({PointEmitter()});
  // A queued update returns false, just as a refused one does; IsJobPending tells the two apart.
  EXPECT_FALSE(queued->Simulate(30, kStep, 0));
  EXPECT_TRUE(queued->IsJobPending());
  // While the job is pending nothing else is queued.
  EXPECT_FALSE(queued->Simulate(30, kStep, 0));
  EXPECT_EQ(job_world.scene.GetQueuedJobCount(), 1u);
  EXPECT_EQ(queued->GetNumParticles(), 0u);
  job_world.scene.RunUpdateJobs();
  EXPECT_FALSE(queued->IsJobPending());
  EXPECT_EQ(queued->GetPendingJob(), nullptr);
  EXPECT_EQ(queued->GetNumParticles(), sync->GetNumParticles());
}

TEST(ParticleEffectComponentTest, TeleportsAreLoggedAndIgnored) {
  struct Case {
    const char* name;
    bool invalidate_first;
    bool edit_mode;
    bool logged;
  };
  // The jump is ignored in each case, and what differs is the message. It is left out after
  // InvalidatePrevPos, when the jump is not measured, and in edit mode, where the 10 m/s are kept
  // all the same.
  const Case cases[] = {{"teleport", false, false, true},
                        {"invalidated first", true, false, false},
                        {"edit mode", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParticleTestWorld world;
    world.query.edit_mode = c.edit_mode;
    ParticleEffectComponent* effect = world.MakeComponent({PointEmitter()});
    // Moving at 10 m/s first: a velocity to keep.
    world.query.time = 1.0;
    // Gives the component a first position and time; the move of 1 m by time 1.1 then measures as
    // 1 / 0.1 = 10 m/s.
    effect->Simulate(1, kStep, kUpdateSynchronous);
    world.owner->SetOrigin({1.0f, 0.0f, 0.0f});
    world.query.time = 1.1;
    effect->Simulate(1, kStep, kUpdateSynchronous);
    EXPECT_NEAR(effect->GetParentVelocity().x, 10.0f, 1e-3f);

    // 300 m in 0.1 s.
    if (c.invalidate_first) effect->InvalidatePrevPos({1.0f, 2.0f, 3.0f});
    world.owner->SetOrigin({301.0f, 0.0f, 0.0f});
    world.query.time = 1.2;
    const std::string log =
        test::CaptureLog([&] { effect->Simulate(1, kStep, kUpdateSynchronous); });
    // 300 m in 0.1 s is 3000 m/s, which times 3.6 is the 10800 km/h in the message.
    EXPECT_EQ(
        log.find("ParticleEffectComponent: Suspicious parent velocity (10800.00 km/h) "
                 "for particle effect ''.\n Vel. src.: no, delta time: 0.100, prev. pos.: "
                 "[1.00, 0.00, 0.00], curr. pos.: [301.00, 0.00, 0.00].") != std::string::npos,
        c.logged)
        << log;
    // The velocity passed to InvalidatePrevPos holds, x = 1; without that call the last accepted
    // one does, x = 10.
    const float kept_x = c.invalidate_first ? 1.0f : 10.0f;
    EXPECT_NEAR(effect->GetParentVelocity().x, kept_x, 1e-3f);
  }
}

TEST(ParticleEffectComponentTest, LevelOfDetailFromTheCameras) {
  // The level follows from lodWeight over the squared distance: 300000 / 100 = 3000 reaches the
  // limit for level 0, 10000 / 100 = 100 gives level 1 and 1000 / 100 = 10 gives level 2. A weight
  // of 0 or an owner behind the camera gives level 0, the same level as close up.
  const struct {
    float distance;  // of the owner in front of camera 0
    float weight;
    uint32_t lod;
  } cases[] = {
      {10.0f, 0.0f, 0},       // no active camera
      {10.0f, 300000.0f, 0},  // 3000 >= 2643
      {10.0f, 10000.0f, 1},   // 100
      {10.0f, 1000.0f, 2},    // 10
      {-10.0f, 1000.0f, 0},   // behind the camera
      {0.01f, 1.0f, 0},       // at the camera
  };
  for (const auto& c : cases) {
    ParticleTestWorld world;
    world.scene.cameras[0].enabled = 1;
    world.scene.cameras[0].forward = {0.0f, 0.0f, 1.0f};
    world.scene.cameraPlanes[0].lodWeight = c.weight;
    world.scene.frameStamp = 1;
    world.scene.RefreshCameraPlanes();
    world.owner->SetOrigin({0.0f, 0.0f, c.distance});
    ParticleEffectComponent* effect = world.MakeComponent({PointEmitter()});
    EXPECT_EQ(effect->GetLodLevel(world.owner), c.lod) << c.distance << " " << c.weight;
  }
}

TEST(ParticleEffectComponentTest, EmittersOutsideTheirLodRangeDoNotEmit) {
  ParticleTestWorld world;
  world.scene.cameras[0].enabled = 1;
  world.scene.cameraPlanes[0].lodWeight = 1000.0f;  // LOD 2 at 10 m
  world.owner->SetOrigin({0.0f, 0.0f, 10.0f});
  ParticleEmitterDefinition near_only = PointEmitter();
  // 1000 over the squared distance 100 is 10, which gives level 2, one past this emitter's range.
  // The second emitter shows that the steps themselves ran.
  near_only.LodMax = 1;
  ParticleEffectComponent* effect = world.MakeComponent({near_only, PointEmitter()});
  effect->Simulate(5, kStep, kUpdateSynchronous);
  EXPECT_EQ(effect->GetEmitter(0).liveCount, 0u);
  EXPECT_GT(effect->GetEmitter(1).liveCount, 0u);
}

TEST(ParticleEffectComponentTest, AnEffectWithoutEmittersFinishesAtOnce) {
  ParticleTestWorld world;
  ParticleEffectComponent* effect = world.MakeComponent(std::vector<ParticleEmitterDefinition>{});
  // True means finished, as there is nothing to play without emitters. Restart must then leave the
  // component unfinished again.
  EXPECT_TRUE(effect->Simulate(1, kStep, kUpdateSynchronous));
  effect->Restart(true);
  EXPECT_FALSE(effect->IsFinished());
}

TEST(ParticleEffectComponentTest, TheEffectLightFollowsItsEmitters) {
  ParticleTestWorld world;
  ParticleEmitterDefinition lit = PointEmitter();
  lit.definitionFlags |= kEmitterEnableLight;
  lit.MaxLV = 4.0f;
  lit.LightIntensityResponse = 4.0f;
  RefPtr<ParticleEffect> effect(new ParticleEffect());
  effect->emitterDefinitions = {lit};
  effect->MinFPS = 60;
  // The effect is built by hand rather than loaded, so the effect's own light flag has to be set
  // here besides the one on the emitter.
  effect->effectFlags = kEffectHasLight | kEffectLightWorldRelativeY;
  effect->LightOffset = {0.0f, 2.0f, 0.0f};
  effect->LightRadius = 5.0f;
  effect->LightClipEV = 0.0f;
  world.owner->SetOrigin({1.0f, 1.0f, 1.0f});
  ParticleEffectComponent* component = world.MakeComponent(effect);
  component->Simulate(1, kStep, kUpdateSynchronous);
  ASSERT_TRUE(component->IsLightRegistered());
  ParticleLight light;
  ASSERT_TRUE(world.scene.effectLights.Find(component, light));
  // The owner's height of 1 plus the light offset of 2.
  EXPECT_NEAR(light.position.y, 3.0f, 1e-5f);
  EXPECT_NEAR(light.colour.x, 16.0f, 1e-3f);

  // Dark emitters take the light out.
  component->GetEmitter(0).emitterFlags &= ~kEmitterEnableLight;
  // The light is registered or withdrawn as part of a step, so the cleared flag needs another
  // Simulate to show.
  component->Simulate(1, kStep, kUpdateSynchronous);
  EXPECT_FALSE(component->IsLightRegistered());
  EXPECT_EQ(world.scene.effectLights.Count(), 0u);
}

// A world with a visual record whose entities never need linking.
class VisualWorld final : public WorldBookkeeping {
 public:
  // The record has to be there before an entity gets its visual, because the component takes its
  // scene from it.
  VisualWorld() : WorldBookkeeping("particles") {
    SetVisualWorld(std::make_unique<ParticleWorldRecord>());
  }
  // Deleted entities wait in the queue. Those still there are destroyed here, while the base class
  // that holds the queue still exists.
  ~VisualWorld() override { test::DestroyQueuedEntities(delete_queue); }
  void LinkEntity(Entity* entity) override {}
  void UnlinkEntity(Entity* entity) override {}
  void UpdateEntityLink(Entity* entity) override {}
  void OnEntityDeleted(Entity* entity) override {}
  ParticleWorldRecord& Record() { return *GetParticleWorldRecord(this); }
};

TEST(ParticleEffectComponentTest, AnEntityShowsTheEffectInItsWorld) {
  VisualWorld world;
  Entity* entity = new Entity();
  entity->SetWorld(&world);
  RefPtr<ParticleEffect> effect(new ParticleEffect());
  effect->emitterDefinitions = {PointEmitter()};
  effect->MinFPS = 60;
  EntityVisual* visual = entity->SetVObject(effect.Get(), nullptr, 0);
  ASSERT_NE(visual, nullptr);
  // This check is what makes the static_cast below valid.
  ASSERT_TRUE(visual->IsA(ParticleEffectComponent::kClassHash));
  auto* component = static_cast<ParticleEffectComponent*>(visual);
  EXPECT_EQ(component->GetWorld().scene, &world.Record().render_scene);

  // A job update waits for the end of the frame.
  component->Simulate(30, kStep, 0);
  EXPECT_EQ(component->GetNumParticles(), 0u);
  world.Record().FinishParticleFrame();
  // 30 steps of 1 / 60 s are half a second of emission, all of it done inside FinishParticleFrame.
  EXPECT_EQ(component->GetNumParticles(), 48u);
  EXPECT_FALSE(component->IsJobPending());

  // An entity deleted with a job queued takes the job along.
  component->Simulate(1, kStep, 0);
  EXPECT_EQ(world.Record().render_scene.GetQueuedJobCount(), 1u);
  // Delete leaves the entity in the queue, and DestroyQueuedEntities destroys it together with its
  // component. The queued job has to go with them, or the last FinishParticleFrame would run it on
  // a component that no longer exists.
  entity->Delete();
  test::DestroyQueuedEntities(world.delete_queue);
  EXPECT_EQ(world.Record().render_scene.GetQueuedJobCount(), 0u);
  world.Record().FinishParticleFrame();
}

}  // namespace
}  // namespace tsr
