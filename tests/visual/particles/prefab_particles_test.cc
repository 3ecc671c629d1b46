#include "visual/particles/prefab_particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "entity_runtime/components/entity_physics.h"
#include "entity_runtime/entities/entity.h"
#include "entity_runtime/entity_runtime_fixture.h"
#include "script/instances/weak_ptr.h"
#include "support/files/resource_names.h"
#include "support/process/job_scheduling.h"
#include "support/worlds/particle_test_world.h"
#include "visual/particles/particle_effect_component.h"
#include "visual/particles/scene/particle_prefab_spawner.h"
#include "visual/particles/scene/particle_world_record.h"

namespace tsr {
namespace {

using test::PointEmitter;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kPrefabStep = 1.0f / 60.0f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vector3 Unit(const Vector3& v) {
  return v * (1.0f / std::sqrt(LengthSq(v)));
}

Vector3 Turned(const Quaternion& q, const Vector3& v) {
  Vector3 out;
  q.RotateVector(v, out);
  return out;
}

// A prefab emitter with one particle in slot 0, for the per-slot state alone.
struct OneParticle {
  explicit OneParticle(uint32_t flags = 0, Vector3 velocity = {}) {
    definition = PointEmitter();
    definition.definitionFlags |= kEmitterPrefab | flags;
    emitter.Init(definition);
    Particle p;
    p.position = {1.0f, 2.0f, 3.0f};
    p.velocity = velocity;
    p.size = 0.5f;
    emitter.particles.Set(0, p);
    emitter.ages[0] = 0.0f;
    emitter.ringEnd = 1;
    emitter.liveCount = 1;
  }
  PrefabParticleSlot& Slot() { return emitter.prefabSlots[0]; }
  Matrix34 Transform() const { return PrefabParticleTransform(emitter, definition, 0); }

  ParticleEmitterDefinition definition;
  ParticleEmitter emitter;
};

TEST(PrefabParticleTest, VelocityOrientationTurnsUpOntoTheVelocity) {
  SeedParticleRandom(1);
  for (const Vector3 v : {Vector3{3, 4, 0}, Vector3{0, 1, -2}, Vector3{1, -1, 1},
                          Vector3{-2, 0.5f, -3}, Vector3{0, 5, 0}, Vector3{0, -5, 0}, Vector3{}}) {
    SCOPED_TRACE(testing::Message() << v.x << " " << v.y << " " << v.z);
    OneParticle one(kEmitterVelAngle, v);
    one.Slot().velocityOrientation = {1, 0, 0, 0};  // what an earlier particle left
    SpawnPrefabParticle(one.emitter, one.definition, 0);
    // At rest: upright.
    const Vector3 up = LengthSq(v) > 0.0f ? Unit(v) : Vector3{0, 1, 0};
    ExpectNear(Turned(one.Slot().velocityOrientation, {0, 1, 0}), up, 2e-3f);
  }

  // Straight down: upside down, the yaw drawn (x stays level, and differs between particles).
  Vector3 x_axes[2];
  for (Vector3& x : x_axes) {
    OneParticle one(kEmitterVelAngle, {0, -5, 0});
    SpawnPrefabParticle(one.emitter, one.definition, 0);
    x = Turned(one.Slot().velocityOrientation, {1, 0, 0});
    EXPECT_NEAR(x.y, 0.0f, 1e-5f);
    EXPECT_NEAR(LengthSq(x), 1.0f, 1e-5f);
  }
  EXPECT_GT(LengthSq(x_axes[0] - x_axes[1]), 1e-4f);
}

TEST(PrefabParticleTest, AngularSpeedsAreDrawnPerAxis) {
  OneParticle one(kEmitterRandomRotDir);
  one.definition.rotationSpeed3D = {1.0f, 2.0f, 3.0f};
  one.definition.RotationSpeedMast.constant = 0.5f;
  SeedParticleRandom(7);
  bool flipped[3] = {};
  for (int i = 0; i < 64; ++i) {
    SpawnPrefabParticle(one.emitter, one.definition, 0);
    const Vector3& w = one.Slot().angularSpeed;
    EXPECT_FLOAT_EQ(std::fabs(w.x), 0.5f);
    EXPECT_FLOAT_EQ(std::fabs(w.y), 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(w.z), 1.5f);
    flipped[0] |= w.x < 0.0f;
    flipped[1] |= w.y < 0.0f;
    flipped[2] |= w.z < 0.0f;
    EXPECT_EQ(one.Slot().rotationAngles.x, 0.0f);
  }
  EXPECT_TRUE(flipped[0] && flipped[1] && flipped[2]);
}

TEST(PrefabParticleTest, EntityTransformFromTheParticle) {
  // Particle at (1, 2, 3) of size 0.5: s = 2 x 0.5 x Size x SizeMast.
  struct Case {
    const char* name;
    uint32_t flags;
    Vector3 angles;
    Vector3 velocity;
    float size_curve;
    Vector3 centre;
    Vector3 right, up;  // the axes' images of +x and +y
    Vector3 position;
  };
  const Case cases[] = {
      {"no turning", 0, {}, {}, 1.0f, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 2, 4}},
      {"size curve 0", 0, {}, {}, 0.0f, {0, 0, 1}, {}, {}, {1, 2, 3}},
      {"half a turn about x",
       0,
       {kPi, 0, 0},
       {},
       2.0f,
       {0, 1, 0},
       {2, 0, 0},
       {0, -2, 0},
       {1, 0, 3}},
      {"velocity along x",
       kEmitterVelAngle,
       {},
       {4, 0, 0},
       1.0f,
       {0, 1, 0},
       {0, 0, 1},
       {1, 0, 0},
       {2, 2, 3}},
      {"velocity angle without velocity",
       kEmitterVelAngle,
       {},
       {},
       1.0f,
       {},
       {1, 0, 0},
       {0, 1, 0},
       {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneParticle one(c.flags, c.velocity);
    one.definition.Size.constant = c.size_curve;
    one.definition.CenterZ = c.centre.z;
    one.emitter.centerX = c.centre.x;
    one.emitter.centerY = c.centre.y;
    SpawnPrefabParticle(one.emitter, one.definition, 0);
    one.Slot().rotationAngles = c.angles;
    const Matrix34 m = one.Transform();
    ExpectNear(m.axes.right, c.right, 1e-3f);
    ExpectNear(m.axes.up, c.up, 1e-3f);
    ExpectNear(m.position, c.position, 1e-3f);
  }
}

TEST(PrefabParticleTest, RandomOrientationsStayRotations) {
  SeedParticleRandom(3);
  OneParticle one(kEmitterRandomAngle | kEmitterRandomRotationSpace);
  SpawnPrefabParticle(one.emitter, one.definition, 0);
  // Without angles the random space adds nothing: the random orientation alone, unscaled.
  const Matrix34 m = one.Transform();
  EXPECT_NEAR(LengthSq(m.axes.right), 1.0f, 1e-4f);
  EXPECT_NEAR(Dot(m.axes.right, m.axes.up), 0.0f, 1e-4f);
  EXPECT_GT(LengthSq(m.axes.right - Vector3{1, 0, 0}), 1e-4f);

  // Half a turn about x in the random space turns about r(+x): that axis stays where it is.
  OneParticle spaced(kEmitterRandomRotationSpace);
  SpawnPrefabParticle(spaced.emitter, spaced.definition, 0);
  spaced.Slot().rotationAngles = {kPi, 0, 0};
  const Vector3 a = Turned(spaced.Slot().randomSpace, {1, 0, 0});
  const Matrix34 t = spaced.Transform();
  ExpectNear(t.axes.right * a.x + t.axes.up * a.y + t.axes.forward * a.z, a, 1e-3f);
}

TEST(PrefabParticleTest, RotationAdvances) {
  struct Case {
    const char* name;
    Vector3 angular_speed;
    float step;
    float catch_up;
    Vector3 velocity;
    Vector3 angles;
    Vector3 up;  // +y under the velocity orientation afterwards
  };
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"angles wrap into a turn",
       {kPi, 0, -kPi / 2},
       1.5f,
       0,
       {},
       {1.5f * kPi, 0, 1.25f * kPi},
       {0, 1, 0}},
      {"a whole turn is 0", {2 * kPi, 0, 0}, 1.0f, 0, {}, {}, {0, 1, 0}},
      {"half way toward the velocity", {}, 0.5f, 0.5f, {3, 0, 0}, {}, {h, h, 0}},
      {"opposite velocity turns about x", {}, 0.5f, 1.0f, {0, -2, 0}, {}, {0, -1, 0}},
      {"catch-up above 1 counts as 1", {}, 0.5f, 3.0f, {3, 0, 0}, {}, {1, 0, 0}},
      {"catch-up 0 keeps the orientation", {}, 0.5f, 0.0f, {3, 0, 0}, {}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneParticle one(kEmitterVelAngle, c.velocity);
    one.definition.VelAngleCatchUp = c.catch_up;
    one.Slot().angularSpeed = c.angular_speed;
    UpdatePrefabRotation(one.emitter, one.definition, c.step, 0);
    ExpectNear(one.Slot().rotationAngles, c.angles, 1e-4f);
    ExpectNear(Turned(one.Slot().velocityOrientation, {0, 1, 0}), c.up, 1e-4f);
  }
}

// A body that records where the entity put it.
class RecordingBody : public EntityPhysics {
  TSR_TYPED_ITEM(RecordingBody, EntityComponent);

 public:
  bool IsDynamic() const override { return false; }
  bool HasCompoundShape() const override { return false; }
  Entity* MergeChild(Entity*, bool) override { return nullptr; }
  void SplitChild(Entity*, bool) override {}
  void GetWorldBounds(Aabb& out) const override { out = Aabb{}; }
  void SetTransform(const EntityTransform& world) override {
    ++moves;
    origin = world.matrix.position;
  }
  void UpdateSimulateEvents(Entity*, uint32_t, uint32_t) override {}
  bool TraceAgainst(Entity*, BaseTrace&, TraceResult&, uint32_t) override { return false; }

  int moves = 0;
  Vector3 origin{};
};

// Runs `act` when its entity is initialised (or, with `on_init` false, deleted).
class Handler : public EntityComponent {
 public:
  Handler(bool on_init, std::function<void()> act) : on_init_(on_init), act_(std::move(act)) {}
  uint32_t GetEventMask() const override { return on_init_ ? EntityEvents::INIT : 0; }
  void OnInit(Entity* entity) override { act_(); }
  void OnDetach(Entity* entity) override {
    if (!on_init_) act_();
  }

 private:
  bool on_init_;
  std::function<void()> act_;
};

// Makes plain entities in the world; the roots of prefab trees get a recording body.
class PrefabFactory : public EntityFactory {
 public:
  Entity* CreateEntity(const EntitySpawnParams& params) override {
    auto* entity = new Entity();
    entity->SetWorld(params.world);
    entity->AssignWorldTransform(*params.world_transform, false);
    if (params.parent != nullptr) {
      params.parent->AddChild(entity, -1, true, params.local_transform, false);
    } else {
      entity->SetPhysics(new RecordingBody());
    }
    if (handler) {
      entity->AddComponent(new Handler(handler_on_init, handler));
      entity->ComputeComponentMask();
    }
    made.emplace_back(entity->GetWeakRef());
    return entity;
  }
  std::vector<RefPtr<WeakPtrTracker>> made;
  // Given to every entity made, to run on INIT or on deletion.
  std::function<void()> handler;
  bool handler_on_init = true;
};

// Prefabs by name from the test's sources; other names as the engine resolves them.
class NamedPrefabs : public WorldPrefabSpawner {
 public:
  using WorldPrefabSpawner::WorldPrefabSpawner;
  RefPtr<BaseContainer> LoadPrefab(const ResourceName& name) override {
    ++loads;
    auto found = sources.find(ResourceName::GetPath(name).c_str() ?: "");
    if (found != sources.end()) return RefPtr<BaseContainer>(found->second);
    return WorldPrefabSpawner::LoadPrefab(name);
  }
  std::map<std::string, BaseContainer*> sources;
  int loads = 0;
};

Entity* Tracked(const RefPtr<WeakPtrTracker>& tracker) {
  WeakPtrBase* target = tracker ? tracker->target : nullptr;
  return target != nullptr ? static_cast<Entity*>(ManagedInstance::FromWeakBase(target)) : nullptr;
}

// An effect on an entity of a world whose prefab "crate" is street.et's street (four entities).
class PrefabWorldTest : public test::EntityFilesTest {
 protected:
  PrefabWorldTest() {
    LoadPlaced("street.et");
    world_.SetVisualWorld(std::make_unique<ParticleWorldRecord>());
    auto spawner = std::make_unique<NamedPrefabs>(world_, &factory_);
    spawner->sources["crate"] = Placed("street");
    spawner_ = spawner.get();
    Record().prefab_spawner = std::move(spawner);
    owner_ = new Entity();
    owner_->SetWorld(&world_);
  }
  ~PrefabWorldTest() override {
    owner_->Delete();
    for (const RefPtr<WeakPtrTracker>& tracker : factory_.made) {
      if (Entity* entity = Tracked(tracker); entity != nullptr && !entity->IsDying()) {
        entity->Delete();
      }
    }
    world_.DestroyQueued();
  }

  ParticleWorldRecord& Record() { return *GetParticleWorldRecord(&world_); }

  // One particle a step (the first at once), living `lifetime`, falling.
  ParticleEffectComponent* Show(const char* prefab, float lifetime = 1.0f) {
    ParticleEmitterDefinition definition = PointEmitter();
    definition.definitionFlags |= kEmitterPrefab;
    definition.BirthRate = 60.0f;
    definition.Lifetime = lifetime;
    definition.Prefab = test::MakeName(0, prefab);
    RefPtr<ParticleEffect> effect(new ParticleEffect());
    effect->emitterDefinitions = {definition};
    effect->MinFPS = 60;
    EntityVisual* visual = owner_->SetVObject(effect.Get(), nullptr, 0);
    return static_cast<ParticleEffectComponent*>(visual);
  }

  // Every live slot's entity stands at its particle, scaled by 2 x size.
  void ExpectEntitiesOnTheirParticles(const ParticleEmitter& emitter) {
    for (uint32_t slot = 0; slot < emitter.capacity; ++slot) {
      if (emitter.ages[slot] < 0.0f) continue;
      const Entity* entity = Tracked(emitter.prefabSlots[slot].entity);
      ASSERT_NE(entity, nullptr) << slot;
      ExpectNear(entity->GetWorldTransform().matrix.position, emitter.particles.Position(slot),
                 1e-5f);
      EXPECT_NEAR(entity->GetWorldTransform().scale, 0.2f, 1e-5f);
      EXPECT_EQ(entity->GetFlags() & Entity::TRANSFORM_DIRTY, 0u);
    }
  }

  test::BookkeepingWorld world_;
  PrefabFactory factory_;
  NamedPrefabs* spawner_ = nullptr;
  Entity* owner_ = nullptr;
};

TEST_F(PrefabWorldTest, EntitiesAreMadeMovedAndDeletedWithTheirParticles) {
  ParticleEffectComponent* effect = Show("crate", 0.1f);
  ParticleEmitter& emitter = effect->GetEmitter(0);
  effect->Simulate(1, kPrefabStep, kUpdateSynchronous);
  ASSERT_EQ(emitter.liveCount, 1u);
  ASSERT_EQ(factory_.made.size(), 4u);  // street, lamp, bulb, bench
  Entity* first = Tracked(emitter.prefabSlots[0].entity);
  EXPECT_EQ(first, Tracked(factory_.made[0]));
  EXPECT_EQ(Tracked(factory_.made[1])->GetParent(), first);
  ExpectEntitiesOnTheirParticles(emitter);

  effect->Simulate(3, kPrefabStep, kUpdateSynchronous);
  EXPECT_GE(emitter.liveCount, 3u);
  EXPECT_EQ(factory_.made.size(), 4 * emitter.liveCount);
  ExpectEntitiesOnTheirParticles(emitter);
  // The first has fallen, and its body went with it.
  EXPECT_LT(first->GetWorldTransform().matrix.position.y, 0.0f);
  const auto* body = static_cast<const RecordingBody*>(first->GetPhysics());
  EXPECT_EQ(body->moves, 3);
  ExpectNear(body->origin, first->GetWorldTransform().matrix.position, 0.0f);

  // Six or seven steps after its birth the first particle dies: its whole tree goes with it.
  effect->Simulate(4, kPrefabStep, kUpdateSynchronous);
  EXPECT_LT(emitter.ages[0], 0.0f);
  world_.DestroyQueued();
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Tracked(factory_.made[i]), nullptr) << i;
  EXPECT_EQ(Record().render_scene.GetQueuedDeleteCount(), 0u);
  ExpectEntitiesOnTheirParticles(emitter);
  EXPECT_EQ(spawner_->loads, 1);
}

TEST_F(PrefabWorldTest, NamesThatLoadNoPrefabMakeNoEntities) {
  for (const char* name : {"", "missing"}) {
    SCOPED_TRACE(name);
    spawner_->loads = 0;
    ParticleEffectComponent* effect = Show(name);
    effect->Simulate(5, kPrefabStep, kUpdateSynchronous);
    EXPECT_GE(effect->GetNumParticles(), 4u);
    EXPECT_TRUE(factory_.made.empty());
    EXPECT_EQ(spawner_->loads, 1);  // not tried again every step
  }
}

TEST_F(PrefabWorldTest, JobUpdatesLeaveDeletionsToTheEndOfTheFrame) {
  auto scheduler = test::StartScheduler(2);
  ParticleEffectComponent* effect = Show("crate");
  effect->Simulate(3, kPrefabStep, kUpdateSynchronous);
  ParticleEmitter& emitter = effect->GetEmitter(0);
  const uint32_t live = emitter.liveCount;
  ASSERT_GE(live, 2u);
  ASSERT_EQ(factory_.made.size(), 4 * live);
  for (uint32_t slot = 0; slot < live; ++slot) emitter.ages[slot] = 0.999f;

  // The job kills them all on a worker: their entities wait, whole, for the world.
  effect->Simulate(1, kPrefabStep, 0);
  Record().render_scene.RunUpdateJobs();
  EXPECT_EQ(Record().render_scene.GetQueuedDeleteCount(), live);
  for (const RefPtr<WeakPtrTracker>& tracker : factory_.made) {
    ASSERT_NE(Tracked(tracker), nullptr);
    EXPECT_FALSE(Tracked(tracker)->IsDying());
  }
  // Job updates neither move nor make entities: a particle born in the job has none yet.
  EXPECT_EQ(factory_.made.size(), 4 * live);

  // The effect goes before the frame ends: the queued deletions still happen.
  owner_->Delete();
  world_.DestroyQueued();
  Record().FinishParticleFrame();
  world_.DestroyQueued();
  for (const RefPtr<WeakPtrTracker>& tracker : factory_.made) EXPECT_EQ(Tracked(tracker), nullptr);
  EXPECT_EQ(Record().render_scene.GetQueuedDeleteCount(), 0u);
  owner_ = new Entity();  // for the fixture's end
}

TEST_F(PrefabWorldTest, AnEntityBeingDestroyedIsNotDeletedAgain) {
  ParticleEffectComponent* effect = Show("crate", 2.0f / 60.0f);
  effect->Simulate(1, kPrefabStep, kUpdateSynchronous);
  Entity* entity = Tracked(effect->GetEmitter(0).prefabSlots[0].entity);
  ASSERT_NE(entity, nullptr);
  entity->SetFlags(Entity::DESTROYING, false);
  // The particle dies (and a new one may take its slot with an entity of its own).
  effect->Simulate(3, kPrefabStep, kUpdateSynchronous);
  EXPECT_NE(Tracked(effect->GetEmitter(0).prefabSlots[0].entity), entity);
  EXPECT_FALSE(entity->IsDeleted());
  EXPECT_FALSE(entity->GetFirstChild()->IsDying());
  entity->ClearFlags(Entity::DESTROYING, false);
}

TEST_F(PrefabWorldTest, HandlersThatRemoveTheEffectEndTheUpdate) {
  // Under ASan: the update touches nothing of the effect once a handler removed it, whether
  // the handler ran as the entity was made or as the dying particle deleted it.
  bool armed = true;
  factory_.handler = [&] {
    if (armed) owner_->SetVObject(nullptr, nullptr, 0);
  };
  for (const bool on_init : {true, false}) {
    SCOPED_TRACE(on_init ? "initialised" : "deleted");
    factory_.handler_on_init = on_init;
    const size_t made_before = factory_.made.size();
    ParticleEffectComponent* effect = Show("crate", 2.0f / 60.0f);
    effect->Simulate(5, kPrefabStep, kUpdateSynchronous);
    EXPECT_EQ(owner_->GetVisualComponent(), nullptr);
    // Made on the first step; an effect removed at once makes no more.
    EXPECT_EQ(factory_.made.size() - made_before, 4u);
  }
  armed = false;
}

}  // namespace
}  // namespace tsr
