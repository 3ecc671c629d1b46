// The physics world: bounds with the body scale and the overflow rule, the dispatcher's layer
// and ignored-pair tests, the event lists, and the lock between membership changes and traces.

#include "physics/world/physics_world.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "physics/materials/physics_material_record.h"
#include "physics/physics_hooks.h"
#include "physics/query/physics_body_record.h"
#include "physics/query/shape_tag.h"
#include "physics/settings/physics_settings.h"

namespace tsr {
namespace {

struct Object {
  Object(btCollisionShape* shape, uint32_t layers, int flags = 0) {
    record.layer_mask = layers;
    object.setCollisionShape(shape);
    object.setCollisionFlags(flags);
    AttachBodyRecord(&object, &record);
  }
  PhysicsBodyRecord record;
  btCollisionObject object;
};

class PhysicsWorldTest : public ::testing::Test {
 protected:
  // The contact hook goes in before the world is made, as at a program's start-up.
  PhysicsWorldTest() : world_((InstallPhysicsHooks(), nullptr)) {
    world_.GetLayerMatrix()[0] = 0x1;
  }

  void Add(Object& o) {
    PhysicsWorldLock::Scoped guard(world_.GetLock());
    world_.AddObject(&o.object, 2, ~2);
  }

  PhysicsWorld world_;
};

TEST_F(PhysicsWorldTest, OverflowingBoundsDisableAMovingObjectButNotAStaticOne) {
  btBoxShape huge(btVector3(4e5f, 4e5f, 4e5f));  // squared extent above 1e12
  Object moving(&huge, 1, btCollisionObject::CF_KINEMATIC_OBJECT);
  Object fixed(&huge, 1, btCollisionObject::CF_STATIC_OBJECT);
  Add(moving);
  Add(fixed);
  // Move both far away: only the static one's proxy follows.
  btTransform far;
  far.setIdentity();
  far.setOrigin(btVector3(1e6f, 0, 0));
  moving.object.setWorldTransform(far);
  fixed.object.setWorldTransform(far);
  world_.UpdateObjectAabb(&moving.object);
  world_.UpdateObjectAabb(&fixed.object);
  EXPECT_EQ(moving.object.getActivationState(), DISABLE_SIMULATION);
  EXPECT_NE(fixed.object.getActivationState(), DISABLE_SIMULATION);
  EXPECT_GT(fixed.object.getBroadphaseHandle()->m_aabbMin.x(), 5e5f);
  EXPECT_LT(moving.object.getBroadphaseHandle()->m_aabbMin.x(), 0.0f);
  world_.RemoveObject(&moving.object);
  world_.RemoveObject(&fixed.object);
}

TEST_F(PhysicsWorldTest, BoundsCarryTheBodyScale) {
  btBoxShape box(btVector3(1, 1, 1));
  Object body(&box, 1);
  body.record.scale = 2.0f;
  btVector3 min;
  btVector3 max;
  world_.ComputeObjectAabb(&body.object, min, max);
  EXPECT_NEAR(max.x(), 2.0f + PhysicsWorld::kContactBreakingThreshold, 1e-5f);
  EXPECT_NEAR(min.y(), -2.0f - PhysicsWorld::kContactBreakingThreshold, 1e-5f);
}

TEST_F(PhysicsWorldTest, PairsMeetWhenTheirLayersInteractAndTheyAreNotIgnored) {
  btSphereShape sphere(1.0f);
  Object a(&sphere, 0x1);
  Object b(&sphere, 0x1);
  Object c(&sphere, 0x2);
  btCollisionDispatcher* dispatcher =
      static_cast<btCollisionDispatcher*>(world_.GetDynamicsWorld()->getDispatcher());
  EXPECT_TRUE(dispatcher->needsCollision(&a.object, &b.object));
  EXPECT_FALSE(dispatcher->needsCollision(&a.object, &c.object));

  world_.IgnoreCollision(&a.object, &b.object);
  EXPECT_FALSE(dispatcher->needsCollision(&b.object, &a.object));
  EXPECT_EQ(a.record.ignored_pairs, 1);
  EXPECT_EQ(b.record.ignored_pairs, 1);

  // The pair stays while one side is still named, and goes with the second side.
  world_.RemoveIgnoredObject(&b.object);
  EXPECT_EQ(b.record.ignored_pairs, 0);
  EXPECT_EQ(world_.GetIgnoredPairCount(), 1u);
  world_.RemoveIgnoredObject(&a.object);
  EXPECT_EQ(a.record.ignored_pairs, 0);
  EXPECT_EQ(world_.GetIgnoredPairCount(), 0u);
  EXPECT_TRUE(dispatcher->needsCollision(&a.object, &b.object));
}

// A handle removes its own pair once; a handle whose pair went with its bodies, or that names
// nothing, removes nothing.
TEST_F(PhysicsWorldTest, AnIgnoredPairGoesByItsHandle) {
  btSphereShape sphere(1.0f);
  Object a(&sphere, 0x1);
  Object b(&sphere, 0x1);
  Object c(&sphere, 0x1);
  auto* dispatcher =
      static_cast<btCollisionDispatcher*>(world_.GetDynamicsWorld()->getDispatcher());
  const IgnoreCollisionHandle ab = world_.IgnoreCollision(&a.object, &b.object);
  const IgnoreCollisionHandle ac = world_.IgnoreCollision(&a.object, &c.object);
  ASSERT_NE(ab, kNoIgnoreCollision);
  EXPECT_NE(ab, ac);
  EXPECT_EQ(world_.IgnoreCollision(&a.object, &a.object), kNoIgnoreCollision);
  EXPECT_EQ(world_.IgnoreCollision(&b.object, &a.object), ab);

  EXPECT_TRUE(world_.RemoveIgnoreCollision(ab));
  EXPECT_FALSE(world_.RemoveIgnoreCollision(ab));
  EXPECT_TRUE(dispatcher->needsCollision(&a.object, &b.object));
  EXPECT_FALSE(dispatcher->needsCollision(&a.object, &c.object));
  EXPECT_EQ(a.record.ignored_pairs, 1);
  EXPECT_EQ(b.record.ignored_pairs, 0);

  world_.RemoveIgnoredObject(&a.object);
  world_.RemoveIgnoredObject(&c.object);
  EXPECT_FALSE(world_.RemoveIgnoreCollision(ac));
  EXPECT_FALSE(world_.RemoveIgnoreCollision(kNoIgnoreCollision));
  EXPECT_EQ(world_.GetIgnoredPairCount(), 0u);
}

TEST_F(PhysicsWorldTest, RemovingARigidBodyTakesItOffTheBodyList) {
  btSphereShape sphere(1.0f);
  btRigidBody body(1.0f, nullptr, &sphere);
  {
    PhysicsWorldLock::Scoped guard(world_.GetLock());
    world_.AddObject(&body, 1, 0xFFFF);
  }
  EXPECT_EQ(world_.GetDynamicsWorld()->getNonStaticRigidBodies().size(), 1);
  world_.RemoveObject(&body);
  EXPECT_FALSE(world_.Contains(&body));
  EXPECT_EQ(world_.GetDynamicsWorld()->getNonStaticRigidBodies().size(), 0);
}

TEST_F(PhysicsWorldTest, RefreshingLeavesAnObjectOutsideTheBroadphaseAlone) {
  btSphereShape sphere(1.0f);
  Object outside(&sphere, 1);
  world_.RefreshBroadphaseEntry(&outside.object);
  EXPECT_EQ(outside.object.getBroadphaseHandle(), nullptr);

  Object inside(&sphere, 1);
  Add(inside);
  inside.record.scale = 3.0f;
  world_.RefreshBroadphaseEntry(&inside.object);
  ASSERT_NE(inside.object.getBroadphaseHandle(), nullptr);
  EXPECT_GT(inside.object.getBroadphaseHandle()->m_aabbMax.x(), 3.0f);
  world_.RemoveObject(&inside.object);
}

TEST_F(PhysicsWorldTest, TheEventListsFollowTheMaskBits) {
  auto* first = reinterpret_cast<Entity*>(0x1000);
  auto* second = reinterpret_cast<Entity*>(0x2000);
  world_.UpdateSimulateEvents(second, 0, 0x40 | 0x80);
  world_.UpdateSimulateEvents(first, 0, 0x40);
  world_.UpdateSimulateEvents(first, 0x40, 0x40);  // no duplicate
  ASSERT_EQ(world_.GetSimulateList().size(), 2u);
  EXPECT_EQ(world_.GetSimulateList()[0], first);
  EXPECT_EQ(world_.GetPostSimulateList().size(), 1u);
  world_.UpdateSimulateEvents(second, 0x40 | 0x80, 0x80);
  EXPECT_EQ(world_.GetSimulateList().size(), 1u);
  EXPECT_EQ(world_.GetPostSimulateList().size(), 1u);
}

// The hit shapes' materials decide a contact, not the objects' own (a compound's child).
TEST_F(PhysicsWorldTest, ContactPointsCombineTheHitShapesMaterials) {
  btBoxShape first_box(btVector3(1, 1, 1));
  btBoxShape second_box(btVector3(1, 1, 1));
  PhysicsMaterialRecord grip;
  grip.friction = 0.5f;
  PhysicsMaterialRecord ice;
  ice.friction = 0.8f;
  ice.friction_mode = PhysicsMaterialRecord::kOwnFriction;
  ShapeTag first_tag{nullptr, &grip};
  ShapeTag second_tag{nullptr, &ice};
  first_box.setUserPointer(&first_tag);
  second_box.setUserPointer(&second_tag);
  Object a(&first_box, 1, btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  Object b(&second_box, 1);
  btCollisionObjectWrapper first(nullptr, &first_box, &a.object, a.object.getWorldTransform(), -1,
                                 -1);
  btCollisionObjectWrapper second(nullptr, &second_box, &b.object, b.object.getWorldTransform(), -1,
                                  -1);
  btPersistentManifold manifold(&a.object, &b.object, 0, 0.02f, 0.02f);
  btManifoldResult result(&first, &second);
  result.setPersistentManifold(&manifold);
  result.addContactPoint(btVector3(0, 1, 0), btVector3(0, 0, 0), -0.1f);
  ASSERT_EQ(manifold.getNumContacts(), 1);
  EXPECT_FLOAT_EQ(manifold.getContactPoint(0).m_combinedFriction, 0.8f);  // ice's own mode
  ice.friction_mode = 0;
  manifold.clearManifold();
  result.addContactPoint(btVector3(0, 1, 0), btVector3(0, 0, 0), -0.1f);
  EXPECT_FLOAT_EQ(manifold.getContactPoint(0).m_combinedFriction, 0.4f);
  // A replaced combination reaches the points too, not only the defaults.
  MaterialCombineHooks hooks = GetMaterialCombineHooks();
  hooks.friction = [](const PhysicsMaterialRecord&, const PhysicsMaterialRecord&) { return 0.25f; };
  const MaterialCombineHooks saved = SetMaterialCombineHooks(hooks);
  manifold.clearManifold();
  result.addContactPoint(btVector3(0, 1, 0), btVector3(0, 0, 0), -0.1f);
  SetMaterialCombineHooks(saved);
  EXPECT_FLOAT_EQ(manifold.getContactPoint(0).m_combinedFriction, 0.25f);
  first_box.setUserPointer(nullptr);
  second_box.setUserPointer(nullptr);
}

// A membership change waits for every trace of another thread, also when the thread that
// changes was the latest to take a hold.
TEST(PhysicsWorldLockTest, LockWaitsForAnEarlierHoldOfAnotherThread) {
  PhysicsWorldLock lock;
  std::atomic<bool> held{false};
  std::atomic<bool> locked{false};
  std::thread earlier([&] {
    lock.BeginQuery();
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Still held: the writer must not be in.
    EXPECT_FALSE(locked.load());
    lock.EndQuery();
  });
  while (!held) std::this_thread::yield();
  // This thread's own trace comes and goes; the other thread's is still running.
  lock.BeginQuery();
  lock.EndQuery();
  lock.Lock();
  locked = true;
  lock.Unlock();
  earlier.join();
  EXPECT_EQ(lock.GetQueryCount(), 0u);
}

TEST(PhysicsWorldLockTest, AThreadMayLockOverItsOwnHold) {
  PhysicsWorldLock lock;
  PhysicsWorldLock::QueryHold hold(&lock);
  lock.Lock();
  lock.Lock();  // re-entrant
  lock.Unlock();
  lock.Unlock();
  lock.EndQuery();
  lock.EndQuery();  // a second end is refused, the count stays at 0
  EXPECT_EQ(lock.GetQueryCount(), 0u);
  lock.BeginQuery();  // balanced for the hold's end
}

}  // namespace
}  // namespace tsr
