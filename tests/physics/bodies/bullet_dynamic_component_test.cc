// Dynamic bodies: the step with write-back to the entities, the dynamics operations, the body
// factory and the refusal of values that would poison the world.

#include "physics/bodies/bullet_dynamic_component.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "entity_runtime/components/entity_component.h"
#include "entity_runtime/components/entity_events.h"
#include "physics/bodies/physics_test_world.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

using test::CaptureLog;
using test::Geom;
using test::PhysicsTestWorld;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class BulletDynamicComponentTest : public ::testing::Test {
 protected:
  BulletDynamicComponentTest() {
    PhysicsSettings::Set(&settings_);
    world_.physics.GetDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
    world_.physics.GetLayerMatrix().fill(0xFFFFFFFFu);
  }
  ~BulletDynamicComponentTest() override {
    for (Entity* entity : entities_) entity->Delete();
    PhysicsSettings::Set(nullptr);
  }

  Entity* NewEntity(const Vector3& position) {
    Entity* entity = new Entity();
    entity->SetWorld(&world_);
    EntityTransform place = EntityTransform::Identity();
    place.matrix.position = position;
    entity->SetWorldTransform(place, false);
    entities_.push_back(entity);
    return entity;
  }

  // A unit cube (half extents 0.5) of mass 1 at `position`, simulated.
  BulletDynamicComponent* Cube(const Vector3& position, const Vector3& center_of_mass = {0, 0, 0},
                               float mass = 1.0f) {
    Entity* entity = NewEntity(position);
    std::vector<PhysicsGeomDesc> descs{Geom(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)))};
    BulletDynamicComponent* body =
        CreateDynamicBody(entity, descs.data(), 1, center_of_mass, mass, SimulationState::kDynamic);
    if (body != nullptr) {
      entity->SetPhysics(body);
    } else {
      delete descs[0].shape;  // a refused body adopted nothing
    }
    return body;
  }

  // A static slab whose top is y = 1.
  void Floor() {
    entities_.push_back(
        world_.AddBody({Geom(new btBoxShape(btVector3(10, 0.5f, 10)), {0, 0.5f, 0})}));
  }

  void Run(int steps) {
    for (int i = 0; i < steps; ++i) world_.physics.Step(kStep);
  }

  PhysicsSettings settings_{4};
  PhysicsTestWorld world_;
  std::vector<Entity*> entities_;
};

TEST_F(BulletDynamicComponentTest, ADroppedCubeComesToRestOnTheFloorAndSleeps) {
  Floor();
  BulletDynamicComponent* cube = Cube({0, 5, 0});
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetSimulationState(), SimulationState::kDynamic);
  Entity* entity = cube->GetOwnerEntity();
  Run(180);
  EXPECT_NEAR(entity->GetWorldTransform().matrix.position.y, 1.5f, 0.02f);
  EXPECT_LT(std::sqrt(LengthSq(cube->GetVelocity())), 0.05f);
  Run(180);
  EXPECT_FALSE(cube->IsActive());
}

TEST_F(BulletDynamicComponentTest, DynamicsOperations) {
  BulletDynamicComponent* cube = Cube({0, 0, 0});
  ASSERT_NE(cube, nullptr);

  cube->SetDamping(1.5f, -0.2f);
  EXPECT_EQ(cube->GetLinearDamping(), 1.0f);
  EXPECT_EQ(cube->GetAngularDamping(), 0.0f);

  cube->SetInertiaTensorV({2, 0, 4});
  const Vector3 inverse = cube->GetInvInertiaLocal();
  EXPECT_EQ(inverse.x, 0.5f);
  EXPECT_EQ(inverse.y, 0.0f);
  EXPECT_EQ(inverse.z, 0.25f);

  EXPECT_FALSE(cube->EnableGravity(false));
  EXPECT_TRUE(cube->EnableGravity(false));
  EXPECT_FALSE(cube->IsGravityEnabled());
  EXPECT_TRUE(cube->EnableGravity(true));

  // A zero force wakes nothing; a real one does.
  cube->SetActive(0);
  cube->ApplyForce({0, 0, 0}, true);
  EXPECT_FALSE(cube->IsActive());
  cube->ApplyForce({0, 1, 0}, true);
  EXPECT_TRUE(cube->IsActive());
  cube->ClearForces();

  // Target: the current transform gives no motion.
  cube->SetVelocity({1, 2, 3}, true);
  cube->SetAngularVelocity({1, 0, 0}, true);
  Matrix34 here;
  cube->GetWorldTransform(here);
  cube->SetTargetMatrix(here, 0.5f, true);
  EXPECT_EQ(LengthSq(cube->GetVelocity()), 0.0f);
  EXPECT_EQ(LengthSq(cube->GetAngularVelocity()), 0.0f);
  Matrix34 above = here;
  above.position.y += 1.0f;
  cube->SetTargetMatrix(above, 0.5f, true);
  EXPECT_FLOAT_EQ(cube->GetVelocity().y, 2.0f);

  // Without mass an impulse only wakes.
  cube->SetMass(0.0f);
  EXPECT_EQ(cube->GetMass(), 0.0f);
  cube->SetVelocity({0, 0, 0}, false);
  cube->SetActive(0);
  cube->ApplyImpulseAt({1, 0, 0}, {0, 5, 0}, true);
  EXPECT_EQ(LengthSq(cube->GetVelocity()), 0.0f);
  EXPECT_EQ(LengthSq(cube->GetAngularVelocity()), 0.0f);
  EXPECT_TRUE(cube->IsActive());

  cube->SetMass(2.0f);
  EXPECT_FLOAT_EQ(cube->GetMass(), 2.0f);
  cube->ApplyImpulse({0, 4, 0}, true);
  EXPECT_FLOAT_EQ(cube->GetVelocity().y, 2.0f);

  // Leaving the dynamic state stops the body; a second request for it keeps the motion.
  cube->ChangeSimulationState(SimulationState::kDynamic);
  EXPECT_FLOAT_EQ(cube->GetVelocity().y, 2.0f);
  cube->ChangeSimulationState(SimulationState::kStatic);
  EXPECT_EQ(cube->GetSimulationState(), SimulationState::kStatic);
  EXPECT_EQ(LengthSq(cube->GetVelocity()), 0.0f);
  cube->ChangeSimulationState(SimulationState::kDynamic);
  EXPECT_FLOAT_EQ(cube->GetMass(), 2.0f);
}

TEST_F(BulletDynamicComponentTest, TheCentreOfMassSitsApartFromTheEntityOrigin) {
  BulletDynamicComponent* body = Cube({0, 0, 0}, {0, 1, 0});
  ASSERT_NE(body, nullptr);
  Matrix34 direct;
  body->GetDirectWorldTransform(direct);
  EXPECT_EQ(direct.position.y, 1.0f);
  Matrix34 entity;
  body->GetWorldTransform(entity);
  EXPECT_EQ(entity.position.y, 0.0f);
  // The inertia follows the body's scale: twice the size, four times the inertia.
  const Vector3 unscaled = body->GetShapeInertia();
  EntityTransform doubled = EntityTransform::Identity();
  doubled.matrix.axes.Scale(2.0f);
  doubled.scale = 2.0f;
  body->SetTransform(doubled);
  EXPECT_FLOAT_EQ(body->GetShapeInertia().x, 4.0f * unscaled.x);
}

// Values from scripts that are not finite, negative masses and a zero time step change nothing.
TEST_F(BulletDynamicComponentTest, ValuesThatWouldPoisonTheWorldAreRefused) {
  BulletDynamicComponent* cube = Cube({0, 3, 0});
  ASSERT_NE(cube, nullptr);
  cube->SetVelocity({1, 0, 0}, true);
  const Vector3 bad{kNaN, 0, kInf};
  cube->SetVelocity(bad, true);
  cube->AddVelocity(bad, true);
  cube->SetAngularVelocity(bad, true);
  cube->ApplyImpulse(bad, true);
  cube->ApplyImpulseAt({0, 0, 0}, bad, true);
  cube->ApplyTorqueImpulse(bad, true);
  cube->ApplyForce(bad, true);
  cube->ApplyForceAt({kNaN, 0, 0}, {1, 0, 0}, true);
  cube->ApplyTorque(bad, true);
  cube->SetMass(-1.0f);
  cube->SetMass(kNaN);
  cube->SetDamping(kNaN, 0.5f);
  cube->SetInertiaTensorV(bad);
  EXPECT_FALSE(cube->SetLinearFactor(bad));
  EXPECT_FALSE(cube->SetSleepingTreshold(kInf, 1));
  Matrix34 target;
  target.SetIdentity();
  const std::string log = CaptureLog([&] {
    cube->SetTargetMatrix(target, 0.0f, true);
    cube->SetTargetMatrix(target, -1.0f, true);
  });
  EXPECT_NE(log.find("Invalid values in method SetTargetMatrix. Angular velocity not applied."),
            std::string::npos);

  EXPECT_EQ(cube->GetVelocity().x, 1.0f);
  EXPECT_EQ(cube->GetVelocity().z, 0.0f);
  EXPECT_EQ(LengthSq(cube->GetAngularVelocity()), 0.0f);
  EXPECT_EQ(LengthSq(cube->GetTotalForce()), 0.0f);
  EXPECT_EQ(LengthSq(cube->GetTotalTorque()), 0.0f);
  EXPECT_EQ(cube->GetMass(), 1.0f);
  EXPECT_EQ(cube->GetLinearDamping(), 0.0f);
  EXPECT_EQ(cube->GetInvInertiaLocal().x, 6.0f);  // 1 / (m (0.5^2 + 0.5^2) / 3)
  EXPECT_EQ(Cube({0, 0, 0}, {0, 0, 0}, -1.0f), nullptr);
  EXPECT_EQ(Cube({0, 0, 0}, {0, 0, 0}, kNaN), nullptr);
  EXPECT_EQ(world_.physics.Step(kNaN), 0);
  EXPECT_EQ(world_.physics.Step(-kStep), 0);
}

// A body that goes between the library's report and its delivery is not written back.
TEST_F(BulletDynamicComponentTest, ABodyDestroyedBeforeDeliveryIsSkipped) {
  BulletDynamicComponent* first = Cube({0, 5, 0});
  BulletDynamicComponent* second = Cube({3, 5, 0});
  second->SetVelocity({0, -6, 0}, true);
  world_.physics.RecordSimulated(first);
  world_.physics.RecordSimulated(second);
  Entity* gone = first->GetOwnerEntity();
  gone->SetPhysics(nullptr);
  world_.physics.Step(kStep);
  EXPECT_EQ(gone->GetWorldTransform().matrix.position.y, 5.0f);
  world_.physics.Step(kStep);  // the library hands motion states the transform a step behind
  EXPECT_LT(second->GetOwnerEntity()->GetWorldTransform().matrix.position.y, 5.0f);
}

// Logs the step events its entity receives and runs an action from the first SIMULATE.
class StepListener : public EntityComponent {
 public:
  StepListener(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}
  uint32_t GetEventMask() const override {
    return EntityEvents::SIMULATE | EntityEvents::POSTSIMULATE;
  }
  void OnSimulate(Entity* e, float t) override {
    log_->push_back(name_ + ".Simulate");
    if (act) std::exchange(act, nullptr)();
  }
  void OnPostSimulate(Entity* e, float t) override { log_->push_back(name_ + ".PostSimulate"); }

  std::function<void()> act;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// SIMULATE then POSTSIMULATE reach the listed entities after the step, in address order; a
// handler that takes an entity off a list or deletes it changes what the rest of the walk sees.
TEST_F(BulletDynamicComponentTest, TheStepEventsReachTheListedEntitiesWhateverTheHandlersDo) {
  std::vector<std::string> log;
  std::vector<Entity*> listed;
  std::vector<StepListener*> listeners;
  for (const char* name : {"a", "b", "c"}) {
    Entity* entity = NewEntity({0, 0, 0});
    auto* listener = new StepListener(name, &log);
    entity->AddComponent(listener);
    entity->OnEventMaskChanged(entity->GetOwnEventMask());
    world_.physics.UpdateSimulateEvents(entity, 0,
                                        EntityEvents::SIMULATE | EntityEvents::POSTSIMULATE);
    listed.push_back(entity);
    listeners.push_back(listener);
  }
  // In address order, the first one takes the second off the SIMULATE list and deletes the
  // third.
  std::vector<size_t> order{0, 1, 2};
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return listed[x] < listed[y]; });
  Entity* second = listed[order[1]];
  Entity* third = listed[order[2]];
  listeners[order[0]]->act = [&] {
    world_.physics.UpdateSimulateEvents(second, EntityEvents::SIMULATE, 0);
    world_.physics.UpdateSimulateEvents(third, EntityEvents::SIMULATE | EntityEvents::POSTSIMULATE,
                                        0);
    third->Delete();
  };
  world_.physics.Step(kStep);
  const std::string first = std::string(1, static_cast<char>('a' + order[0]));
  const std::string middle = std::string(1, static_cast<char>('a' + order[1]));
  EXPECT_EQ(log, (std::vector<std::string>{first + ".Simulate", first + ".PostSimulate",
                                           middle + ".PostSimulate"}));
}

TEST_F(BulletDynamicComponentTest, ABodyWithOverflowingBoundsLeavesTheSimulation) {
  BulletDynamicComponent* cube = Cube({0, 0, 0});
  // Its swept bounds reach past 1e6 in one step.
  cube->SetVelocity({1e8f, 0, 0}, true);
  Run(2);
  EXPECT_EQ(cube->GetRigidBody()->getActivationState(), DISABLE_SIMULATION);
  EXPECT_FALSE(cube->IsActive());
}

}  // namespace
}  // namespace tsr
