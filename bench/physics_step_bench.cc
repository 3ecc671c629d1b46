// 10^3 dynamic unit boxes dropped on a static floor, 600 steps of 1/60 s: ours (bodies made by
// the world's factory with the layer filter, the material hooks, scaled bounds and the
// write-back of every moved body to its entity) against the same world in the physics library
// alone (same shapes, margins, masses, gravity and solver settings).

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "physics/bodies/body_factory.h"
#include "physics/bodies/physics_test_world.h"

namespace {

constexpr int kSide = 10;  // 10^3 boxes
constexpr int kSteps = 600;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = -9.81f;

btVector3 BoxPosition(int i) {
  const int x = i % kSide;
  const int z = (i / kSide) % kSide;
  const int y = i / (kSide * kSide);
  return btVector3(static_cast<float>(x) * 1.5f - 7.0f, 2.0f + static_cast<float>(y) * 1.5f,
                   static_cast<float>(z) * 1.5f - 7.0f);
}

// The friction our default material gives a contact, for the library's bodies: both worlds
// then meet with the same combined friction (the library multiplies the two).
float Friction(const tsr::PhysicsSettings& settings) {
  return settings.GetDefaultPhysicsMaterial()->GetRecord()->friction;
}

const tsr::PhysicsSettings* settings_probe() {
  static tsr::PhysicsSettings settings(4);
  return &settings;
}

// The floor's entity stands where the library's floor does, so that its body is the plain box
// (a shape placed off its entity would be wrapped in a compound, a different collision pass).
void AddFloor(tsr::test::PhysicsTestWorld& world, const tsr::PhysicsSettings& settings) {
  auto* floor = new tsr::Entity();
  floor->SetWorld(&world);
  tsr::EntityTransform place = tsr::EntityTransform::Identity();
  place.matrix.position = {0, -0.5f, 0};
  floor->SetWorldTransform(place, false);
  tsr::PhysicsGeomDesc shape = tsr::test::Geom(settings.CreateBoxShape({40, 1, 40}));
  floor->SetPhysics(tsr::CreateStaticBody(floor, &shape, 1, tsr::SimulationState::kStatic));
  world.made.push_back(floor);
}

// The final height of the first box, so that both worlds can be seen to do the same work.
void BM_OurStep(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto settings = std::make_unique<tsr::PhysicsSettings>(4);
    tsr::PhysicsSettings::Set(settings.get());
    auto world = std::make_unique<tsr::test::PhysicsTestWorld>();
    world->physics.GetLayerMatrix().fill(0xFFFFFFFFu);
    world->physics.GetDynamicsWorld()->setGravity(btVector3(0, kGravity, 0));
    AddFloor(*world, *settings);
    std::vector<tsr::BulletDynamicComponent*> boxes;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
      const btVector3 p = BoxPosition(i);
      boxes.push_back(world->AddDynamicBody({tsr::test::Geom(settings->CreateBoxShape({1, 1, 1}))},
                                            {p.x(), p.y(), p.z()}));
    }
    state.ResumeTiming();
    for (int step = 0; step < kSteps; ++step) world->physics.Step(kStep);
    state.PauseTiming();
    state.counters["y0"] = boxes[0]->GetOwnerEntity()->GetWorldTransform().matrix.position.y;
    int awake = 0;
    for (tsr::BulletDynamicComponent* box : boxes) awake += box->IsActive() ? 1 : 0;
    state.counters["awake"] = awake;
    state.counters["manifolds"] =
        world->physics.GetDynamicsWorld()->getDispatcher()->getNumManifolds();
    world.reset();
    tsr::PhysicsSettings::Set(nullptr);
    settings.reset();
    state.ResumeTiming();
  }
}

void BM_LibraryStep(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0, kGravity, 0));
    const float margin = tsr::PhysicsSettings::kDefaultMargin;
    btBoxShape floor_shape(btVector3(20, 0.5f, 20));
    floor_shape.setMargin(margin);
    btCollisionObject floor;
    floor.setCollisionShape(&floor_shape);
    floor.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
    floor.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    floor.setFriction(Friction(*settings_probe()));
    world.addCollisionObject(&floor, 2, static_cast<int>(0xFFFFFFFDu));
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    box.setMargin(margin);
    btVector3 inertia;
    box.calculateLocalInertia(1.0f, inertia);
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
      btTransform place = btTransform::getIdentity();
      place.setOrigin(BoxPosition(i));
      motions.push_back(std::make_unique<btDefaultMotionState>(place));
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, motions.back().get(), &box, inertia);
      info.m_friction = Friction(*settings_probe());
      bodies.push_back(std::make_unique<btRigidBody>(info));
      world.addRigidBody(bodies.back().get(), 1, 0xFFFF);
    }
    state.ResumeTiming();
    for (int step = 0; step < kSteps; ++step) world.stepSimulation(kStep, 10, kStep);
    state.PauseTiming();
    state.counters["y0"] = bodies[0]->getWorldTransform().getOrigin().y();
    int awake = 0;
    for (auto& body : bodies) awake += body->isActive() ? 1 : 0;
    state.counters["awake"] = awake;
    state.counters["manifolds"] = dispatcher.getNumManifolds();
    for (auto& body : bodies) world.removeRigidBody(body.get());
    world.removeCollisionObject(&floor);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_OurStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
