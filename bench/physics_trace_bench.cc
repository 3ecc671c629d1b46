// Line traces against one body: ours (TraceAgainst: the layer test, a query hold and the closed
// ray tests or the compound's culled children) against the physics library's own single-object
// ray test and a collision world's ray test on the same shapes. Each run traces 10^5 lines.

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "physics/bodies/physics_test_world.h"
#include "physics/query/compound_shape.h"
#include "physics/query/shape_tag.h"

namespace {

constexpr int kLines = 100000;
// Must stay 16 while the children are laid out as a 4 by 4 grid from i % 4 and i / 4.
constexpr int kCompoundChildren = 16;

// The values double as the benchmark arguments: DenseRange(0, 2) passes 0 to 2 and each benchmark
// casts state.range(0) back to this type.
enum Shape { kBox = 0, kSphere = 1, kCompound = 2 };

// A shape of the kind for our body (engine compound) and its twin for the library.
struct Shapes {
  // Builds both twins whichever benchmark runs, so a benchmark that uses only one still has the
  // other to dispose of.
  explicit Shapes(Shape kind) {
    if (kind == kBox) {
      // CreateBoxShape takes full edge lengths and btBoxShape half extents, so {2, 2, 2} and (1,
      // 1, 1) are the same box.
      ours = settings.CreateBoxShape({2, 2, 2});
      theirs = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
    } else if (kind == kSphere) {
      ours = settings.CreateSphereShape(1.0f);
      theirs = std::make_unique<btSphereShape>(1.0f);
    } else {
      auto stock = std::make_unique<btCompoundShape>();
      ours = tsr::NewCompoundShape(false, kCompoundChildren);
      for (int i = 0; i < kCompoundChildren; ++i) {
        tsr::Matrix34 place;
        place.SetIdentity();
        // Centres the grid on the origin with a spacing of 1. Child 6 gets x = 6 % 4 - 1.5 = 0.5
        // and z = 6 / 4 - 1.5 = -0.5. With half extents of 0.4 a gap of 0.2 is left between
        // neighbours, so some lines pass between the boxes.
        place.position = {static_cast<float>(i % 4) - 1.5f, 0, static_cast<float>(i / 4) - 1.5f};
        children.push_back(std::make_unique<btBoxShape>(btVector3(0.4f, 0.4f, 0.4f)));
        // Named: the children are the benchmark's, the body must not delete them.
        tsr::TagOf(children.back().get()).name = "child";
        tsr::AddCompoundChild(ours, place, children.back().get(), 0x1);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(place.position.x, 0, place.position.z));
        // The same child object serves both compounds; neither library nor engine compound gets a
        // copy of its own, and children keeps the ownership.
        stock->addChildShape(t, children.back().get());
      }
      theirs = std::move(stock);
    }
  }
  tsr::PhysicsSettings settings{4};
  // A raw pointer that Shapes does not free. The library benchmarks release it with DeleteShape,
  // while BM_OurTraceAgainst hands it to a body.
  btCollisionShape* ours = nullptr;
  std::unique_ptr<btCollisionShape> theirs;
  std::vector<std::unique_ptr<btBoxShape>> children;
};

// Lines straight down through the body, spread over its top.
tsr::Vector3 LineStart(int i) {
  return {static_cast<float>(i % 31) * 0.1f - 1.5f, 5.0f, static_cast<float>(i % 29) * 0.1f - 1.4f};
}

void BM_OurTraceAgainst(benchmark::State& state) {
  Shapes shapes(static_cast<Shape>(state.range(0)));
  // The shared settings pointer is set before the world and body are made and cleared at the end,
  // because it points into the local shapes.
  tsr::PhysicsSettings::Set(&shapes.settings);
  tsr::test::PhysicsTestWorld world;
  world.physics.GetLayerMatrix()[0] = 0x1;
  tsr::Entity* entity = world.AddBody({tsr::test::Geom(shapes.ours)});
  tsr::EntityPhysics* body = entity->GetPhysics();
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < kLines; ++i) {
      tsr::BaseTrace trace;
      trace.start = LineStart(i);
      trace.end = {trace.start.x, -5.0f, trace.start.z};
      trace.layer_mask = 0x1;
      tsr::TraceResult hit;
      hits += body->TraceAgainst(entity, trace, hit, 0) ? 1 : 0;
    }
    // Makes the hit count count as used, so the compiler cannot drop the traces.
    benchmark::DoNotOptimize(hits);
  }
  entity->Delete();
  tsr::PhysicsSettings::Set(nullptr);
}

void BM_LibraryRayTestSingle(benchmark::State& state) {
  Shapes shapes(static_cast<Shape>(state.range(0)));
  btCollisionObject object;
  object.setCollisionShape(shapes.theirs.get());
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < kLines; ++i) {
      const tsr::Vector3 s = LineStart(i);
      btTransform from;
      from.setIdentity();
      from.setOrigin(btVector3(s.x, s.y, s.z));
      btTransform to = from;
      to.setOrigin(btVector3(s.x, -5.0f, s.z));
      // The callback keeps the closest hit fraction found so far, so each line needs a new one; a
      // reused one would carry the last hit over.
      btCollisionWorld::ClosestRayResultCallback callback(from.getOrigin(), to.getOrigin());
      btCollisionWorld::rayTestSingle(from, to, &object, shapes.theirs.get(),
                                      object.getWorldTransform(), callback);
      hits += callback.hasHit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  // Not traced here, but the Shapes constructor made it, so it has to be released.
  tsr::DeleteShape(shapes.ours);
}

void BM_LibraryWorldRayTest(benchmark::State& state) {
  Shapes shapes(static_cast<Shape>(state.range(0)));
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &configuration);
  btCollisionObject object;
  object.setCollisionShape(shapes.theirs.get());
  world.addCollisionObject(&object);
  world.updateAabbs();
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < kLines; ++i) {
      const tsr::Vector3 s = LineStart(i);
      const btVector3 from(s.x, s.y, s.z);
      const btVector3 to(s.x, -5.0f, s.z);
      btCollisionWorld::ClosestRayResultCallback callback(from, to);
      // Unlike rayTestSingle, this goes through the broadphase first and reaches the shape only if
      // the ray meets the object's bounds.
      world.rayTest(from, to, callback);
      hits += callback.hasHit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  // object is declared after world and so is destroyed before it. Left in, the world's destructor
  // would walk a dead object.
  world.removeCollisionObject(&object);
  tsr::DeleteShape(shapes.ours);
}

// 0 box, 1 sphere, 2 compound of 16 boxes.
BENCHMARK(BM_OurTraceAgainst)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryRayTestSingle)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryWorldRayTest)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
