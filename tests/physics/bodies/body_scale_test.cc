// A scaled body in the physics library's own collision passes: the library meets it at its
// scaled size, though it cannot apply the scale itself (traces apply it to the unscaled shape).

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "physics/bodies/physics_test_world.h"
#include "physics/geometry/collision_geometry.h"

namespace tsr {
namespace {

using test::Geom;
using test::PhysicsTestWorld;

class BodyScaleTest : public ::testing::Test {
 protected:
  BodyScaleTest() {
    // Two triangles at y = 1 covering x, z in [-3, 3].
    floor_.addTriangle({-3, 1, -3}, {3, 1, -3}, {3, 1, 3});
    floor_.addTriangle({-3, 1, -3}, {3, 1, 3}, {-3, 1, 3});
    PhysicsSettings::Set(&settings_);
    world_.physics.GetLayerMatrix()[0] = 0x1;
  }
  ~BodyScaleTest() override {
    if (probe_ != nullptr) {
      PhysicsWorldLock::Scoped guard(world_.physics.GetLock());
      world_.physics.RemoveObject(probe_.get());
    }
    PhysicsSettings::Set(nullptr);
  }

  // A small ball of the library's own (no engine record) in the world at height y.
  void AddProbe(float y) {
    probe_shape_ = std::make_unique<btSphereShape>(0.2f);
    probe_ = std::make_unique<btCollisionObject>();
    probe_->setCollisionShape(probe_shape_.get());
    probe_->getWorldTransform().setOrigin(btVector3(0, y, 0));
    PhysicsWorldLock::Scoped guard(world_.physics.GetLock());
    world_.physics.AddObject(probe_.get(), 1, -1);
  }

  // True when the library's collision pass finds the probe penetrating something.
  bool ProbeTouches() {
    btDiscreteDynamicsWorld* dynamics = world_.physics.GetDynamicsWorld();
    dynamics->performDiscreteCollisionDetection();
    btDispatcher* dispatcher = dynamics->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
      const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
      for (int k = 0; k < manifold->getNumContacts(); ++k) {
        if (manifold->getContactPoint(k).getDistance() < 0.0f) return true;
      }
    }
    return false;
  }

  static void SetScale(Entity* entity, float scale) {
    EntityTransform world = EntityTransform::Identity();
    world.matrix.axes.SetDiagonal(scale, scale, scale);
    world.scale = scale;
    entity->SetWorldTransform(world, true);
  }

  static float BroadphaseTop(Entity* entity) {
    return PhysicsTestWorld::Body(entity)->GetBody()->getBroadphaseHandle()->m_aabbMax.y();
  }

  PhysicsSettings settings_{4};
  // Outlives the bodies that the world deletes last.
  btTriangleMesh floor_;
  PhysicsTestWorld world_;
  std::unique_ptr<btSphereShape> probe_shape_;
  std::unique_ptr<btCollisionObject> probe_;
};

TEST_F(BodyScaleTest, TheLibraryMeetsAScaledBodyAtItsScaledSize) {
  struct Case {
    const char* name;
    std::function<std::vector<PhysicsGeomDesc>()> geoms;
    float top;  // of the unscaled body; at scale 2 it doubles
  };
  const Case cases[] = {
      {"box",
       [&] {
         return std::vector{Geom(settings_.CreateBoxShape({2, 2, 2}))};
       },
       1.0f},
      {"compound",
       [&] {
         return std::vector{Geom(settings_.CreateBoxShape({2, 2, 2}), {0, 0.5f, 0}),
                            Geom(settings_.CreateBoxShape({2, 2, 2}), {0, -0.5f, 0})};
       },
       1.5f},
      {"triangle tree",
       [&] { return std::vector{Geom(new btBvhTriangleMeshShape(&floor_, true))}; }, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entity* entity = world_.AddBody(c.geoms());
    // Just below the doubled top: out of reach of the unscaled body.
    AddProbe(2.0f * c.top - 0.1f);
    EXPECT_FALSE(ProbeTouches());

    SetScale(entity, 2.0f);
    // Margins widen the bounds a little.
    EXPECT_NEAR(BroadphaseTop(entity), 2.0f * c.top, 0.1f);
    EXPECT_TRUE(ProbeTouches());

    SetScale(entity, 1.0f);
    EXPECT_FALSE(ProbeTouches());

    {
      PhysicsWorldLock::Scoped guard(world_.physics.GetLock());
      world_.physics.RemoveObject(probe_.get());
    }
    probe_.reset();
    entity->Delete();
  }
}

TEST_F(BodyScaleTest, BodiesOfOneModelShareTheScaledShapeOfTheirScale) {
  std::vector<CollisionGeometryEntry> entries(2);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = "part" + std::to_string(i);
    entries[i].transform.SetIdentity();
    entries[i].transform.position = {0, static_cast<float>(i) * 3.0f, 0};
    entries[i].shape = settings_.CreateBoxShape({1, 1, 1});
  }
  RefPtr<CollisionGeometry> geometry = CollisionGeometry::Create(std::move(entries));
  RefPtr<MeshObject> mesh = test::Triangle();
  mesh->SetCollisionGeometry(geometry);
  Entity* bodies[3];
  for (Entity*& entity : bodies) {
    entity = world_.AddBody({Geom(settings_.CreateBoxShape({1, 1, 1}))});
    entity->SetVObject(mesh.Get(), nullptr, 0);
    ASSERT_TRUE(PhysicsTestWorld::Body(entity)->UpdateGeometries(0xFFFFFFFFu, 0));
  }
  SetScale(bodies[0], 2.0f);
  SetScale(bodies[1], 2.0f);
  SetScale(bodies[2], 3.0f);
  auto solver = [](Entity* e) { return PhysicsTestWorld::Body(e)->GetBodyRecord().solver_shape; };
  ASSERT_NE(solver(bodies[0]), nullptr);
  EXPECT_EQ(solver(bodies[0]), solver(bodies[1]));
  EXPECT_NE(solver(bodies[0]), solver(bodies[2]));

  // A geometry of its own gives the body a private shape, and with it a scaled copy of its own
  // that follows its geometries' moves.
  BulletComponent* own = PhysicsTestWorld::Body(bodies[1]);
  PhysicsGeomDesc extra = Geom(settings_.CreateBoxShape({1, 1, 1}), {0, 9, 0});
  ASSERT_TRUE(own->BuildCollisionShape(&extra, 1, {0, 0, 0}));
  ASSERT_NE(solver(bodies[1]), solver(bodies[0]));
  Matrix34 moved;
  moved.SetIdentity();
  moved.position = {0, 5, 0};
  ASSERT_TRUE(own->SetGeomTransform(1, moved, true));
  const auto* copy = static_cast<const btCompoundShape*>(solver(bodies[1]));
  ASSERT_EQ(copy->getNumChildShapes(), 3);
  EXPECT_FLOAT_EQ(copy->getChildTransform(1).getOrigin().y(), 10.0f);
  EXPECT_FLOAT_EQ(copy->getChildTransform(2).getOrigin().y(), 18.0f);

  // Back at scale 1 the library meets the body's own shape.
  SetScale(bodies[0], 1.0f);
  EXPECT_EQ(solver(bodies[0]), nullptr);
  for (Entity* entity : bodies) entity->Delete();
}

TEST_F(BodyScaleTest, ATiltedPlacementWithASecondScaleTakesAVariantOfTheModel) {
  std::vector<CollisionGeometryEntry> entries(2);
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i].name = "part" + std::to_string(i);
    entries[i].transform.SetIdentity();
    entries[i].transform.position = {0, static_cast<float>(i) * 3.0f, 0};
    entries[i].shape = settings_.CreateBoxShape({1, 1, 1});
  }
  RefPtr<CollisionGeometry> geometry = CollisionGeometry::Create(std::move(entries));
  RefPtr<MeshObject> mesh = test::Triangle();
  mesh->SetCollisionGeometry(geometry);
  Entity* entity = world_.AddBody({Geom(settings_.CreateBoxShape({1, 1, 1}))});
  entity->SetVObject(mesh.Get(), nullptr, 0);
  BulletComponent* body = PhysicsTestWorld::Body(entity);
  ASSERT_TRUE(body->UpdateGeometries(0xFFFFFFFFu, 0));

  // Tilted 45 degrees about x: the body stays upright and the tilt goes into the geometry.
  const float c = std::sqrt(0.5f);
  EntityTransform tilted = EntityTransform::Identity();
  tilted.matrix.axes = {{1, 0, 0}, {0, c, c}, {0, -c, c}};
  tilted.second_scale = 1.0f;
  entity->SetWorldTransform(tilted, true);
  ASSERT_NE(body->GetCollisionGeometry(), geometry.Get());
  EXPECT_EQ(body->GetBody()->getCollisionShape(), body->GetCollisionGeometry()->GetPrebuiltShape());
  const Vector3 moved = body->GetGeomPosition(1);
  EXPECT_NEAR(moved.y, 3.0f * c, 1e-5f);
  EXPECT_NEAR(moved.z, 3.0f * c, 1e-5f);
  entity->Delete();
}

}  // namespace
}  // namespace tsr
