// Joints: the one- and two-body forms, limits, springs and motors with the refusal of axes and
// values the library would take unchecked, the fixed joint's hold, and who destroys joints.

#include "physics/joints/physics_joint.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "physics/bodies/physics_test_world.h"
#include "physics/query/bullet_convert.h"

namespace tsr {
namespace {

using test::Geom;
using test::PhysicsTestWorld;

// Exercises the joint calls on unit cubes in a small Bullet world: creation, limits, springs and
// motors, refusals and destruction. The fixture points the global physics settings at its own
// object, opens all layers to each other and sets gravity before a test body runs. Tests then
// either read values straight from the Bullet constraint or step the world at 60 Hz and compare
// the bodies' poses. The world's joint count serves as the tally: a refused call must leave it
// alone, and removing a joint or one of its bodies must lower it.
class PhysicsJointTest : public ::testing::Test {
 protected:
  PhysicsJointTest() {
    // The settings are reached through a global pointer, and this one aims at a member of the
    // fixture. world_ is a member too, so it is already built when this line runs.
    PhysicsSettings::Set(&settings_);
    // With every bit set in every row, no layer rule can keep two test bodies apart.
    world_.physics.GetLayerMatrix().fill(0xFFFFFFFFu);
    world_.physics.GetDynamicsWorld()->setGravity(btVector3(0, -9.81f, 0));
    Matrix34 identity;
    identity.SetIdentity();
    frame_ = identity;
  }
  // Clears the global pointer before settings_ is destroyed, so no later test sees a dangling one.
  // Members go after this body has run, so world_ and the joints it still holds are torn down with
  // no settings installed.
  ~PhysicsJointTest() override { PhysicsSettings::Set(nullptr); }

  // Bullet takes half extents, so 0.5 gives a cube with edges of length 1. Cubes placed 1.5 apart
  // along x therefore leave a gap of 0.5 between their faces.
  BulletDynamicComponent* Cube(const Vector3& position) {
    return world_.AddDynamicBody({Geom(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)))}, position);
  }

  // A cube turned by the angles (radians) and scaled, its centre of mass off its origin.
  BulletDynamicComponent* PlacedCube(const Vector3& position, const Vector3& angles, float scale,
                                     const Vector3& center_of_mass) {
    BulletDynamicComponent* body = world_.AddDynamicBody(
        {Geom(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)))}, position, 1.0f, center_of_mass);
    // The body is created unturned and then placed through its owner entity, so rotation and scale
    // reach the rigid body by way of the entity's transform. The scale is given twice, in the
    // matrix axes and in the scale field, and both must carry the same value.
    EntityTransform place = EntityTransform::Identity();
    place.matrix.axes.FromAnglesScaled(angles.x, angles.y, angles.z, scale);
    place.matrix.position = position;
    place.scale = scale;
    body->GetOwnerEntity()->SetWorldTransform(place, true);
    return body;
  }

  // Gives b's pose in a's frame, inverse(A) * B. Moving or turning the pair as one rigid piece
  // leaves it unchanged, so any difference between two readings is slip in the joint.
  static btTransform Between(BulletDynamicComponent* a, BulletDynamicComponent* b) {
    return a->GetRigidBody()->getWorldTransform().inverseTimes(
        b->GetRigidBody()->getWorldTransform());
  }

  // A squared length is NaN or infinite as soon as one component is, so one test covers three
  // numbers.
  static bool Finite(BulletDynamicComponent* body) {
    const btTransform& t = body->GetRigidBody()->getWorldTransform();
    const btVector3 v = body->GetRigidBody()->getLinearVelocity();
    return std::isfinite(t.getOrigin().length2()) && std::isfinite(v.length2()) &&
           std::isfinite(t.getBasis()[0].length2());
  }

  PhysicsSettings settings_{4};
  PhysicsTestWorld world_;
  Matrix34 frame_;
};

TEST_F(PhysicsJointTest, WithoutADynamicSecondBodyTheJointHoldsToTheWorld) {
  BulletDynamicComponent* a = Cube({0, 0, 0});
  BulletDynamicComponent* b = Cube({2, 0, 0});
  Entity* wall = world_.AddBody({Geom(new btBoxShape(btVector3(1, 1, 1)), {0, 0, 0})});
  PhysicsComponent* fixed = PhysicsTestWorld::Body(wall);
  // Bullet's shared static body stands in for the world when a constraint has only one real body.
  // Its one-body constructors do not all put it on the same side, which is why the lambda below
  // looks at both A and B.
  btRigidBody& world_anchor = btTypedConstraint::getFixedBody();
  auto anchored = [&](const btTypedConstraint* joint) {
    return &joint->getRigidBodyA() == &world_anchor || &joint->getRigidBodyB() == &world_anchor;
  };
  const Vector3 origin{0, 0, 0};
  // Two ways of having no dynamic partner are covered: the spring joint gets a null second body,
  // the other seven get the static wall. All eight must end up on the world anchor.
  btTypedConstraint* joints[] = {
      PhysicsJoint::Create6DOF(&world_.physics, a, fixed, frame_, frame_, true),
      PhysicsJoint::Create6DOFSpring(&world_.physics, a, nullptr, frame_, frame_, true),
      PhysicsJoint::CreateBallSocket(&world_.physics, a, fixed, origin, origin, true),
      PhysicsJoint::CreateConeTwist(&world_.physics, a, fixed, frame_, frame_, true),
      PhysicsJoint::CreateFixed(&world_.physics, a, fixed, origin, origin, true),
      PhysicsJoint::CreateHinge(&world_.physics, a, fixed, origin, {0, 1, 0}, origin, {0, 1, 0},
                                true),
      PhysicsJoint::CreateHinge2(&world_.physics, a, fixed, frame_, frame_, true),
      PhysicsJoint::CreateSlider(&world_.physics, a, fixed, frame_, frame_, true),
  };
  for (btTypedConstraint* joint : joints) {
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(anchored(joint));
    // The constraint's user pointer leads back to the physics world that made it, for every kind
    // of joint.
    EXPECT_EQ(joint->getUserConstraintPtr(), &world_.physics);
    EXPECT_FLOAT_EQ(joint->getDbgDrawSize(), 0.1f);
  }
  // Index 1 is the spring joint, which gets its own solver iteration count.
  EXPECT_EQ(joints[1]->getOverrideNumSolverIterations(), 20);
  // The counterpart: with a dynamic second body the joint must link the two cubes and leave the
  // world anchor out.
  btTypedConstraint* linked =
      PhysicsJoint::Create6DOF(&world_.physics, a, b, frame_, frame_, false);
  ASSERT_NE(linked, nullptr);
  EXPECT_FALSE(anchored(linked));
  // No dynamic first body, no joint.
  EXPECT_EQ(PhysicsJoint::Create6DOF(&world_.physics, fixed, a, frame_, frame_, true), nullptr);
  EXPECT_EQ(PhysicsJoint::CreateSlider(&world_.physics, nullptr, a, frame_, frame_, true), nullptr);
  // Eight joints from the array plus the linked one. The two refused calls just above added
  // nothing.
  EXPECT_EQ(world_.physics.GetJointCount(), 9u);
}

TEST_F(PhysicsJointTest, LimitsAndSpringsTakeOnlyTheirKindsAxes) {
  BulletDynamicComponent* a = Cube({0, 0, 0});
  BulletDynamicComponent* b = Cube({2, 0, 0});
  btTypedConstraint* d6 = PhysicsJoint::Create6DOF(&world_.physics, a, b, frame_, frame_, true);
  btTypedConstraint* spring =
      PhysicsJoint::Create6DOFSpring(&world_.physics, a, b, frame_, frame_, true);
  btTypedConstraint* slider =
      PhysicsJoint::CreateSlider(&world_.physics, a, b, frame_, frame_, true);
  btTypedConstraint* cone =
      PhysicsJoint::CreateConeTwist(&world_.physics, a, b, frame_, frame_, true);
  auto* six = static_cast<btGeneric6DofConstraint*>(d6);

  // Axes 0 to 2 are translations and 3 to 5 rotations, so axis 4 lands in rotational motor 1. Each
  // bound is wrapped by a full turn on its own: 7 - 6.2832 = 0.7168 and -7 + 6.2832 = -0.7168. The
  // lower bound thus ends up above the upper one, which Bullet reads as a free axis.
  ASSERT_TRUE(Physics6DOFJoint::SetLimit(d6, 4, 7.0f, -7.0f));
  EXPECT_NEAR(six->getRotationalLimitMotor(1)->m_loLimit, 0.7168f, 1e-4f);
  EXPECT_NEAR(six->getRotationalLimitMotor(1)->m_hiLimit, -0.7168f, 1e-4f);
  // A translation is a distance and is stored unwrapped, hence the exact comparisons.
  ASSERT_TRUE(Physics6DOFJoint::SetLimit(d6, 1, -2.0f, 3.0f));
  EXPECT_EQ(six->getTranslationalLimitMotor()->m_lowerLimit[1], -2.0f);
  EXPECT_EQ(six->getTranslationalLimitMotor()->m_upperLimit[1], 3.0f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto* springs = static_cast<btGeneric6DofSpringConstraint*>(spring);
  // -1 and 6 are the nearest values outside the valid range 0 to 5. The far ones would index well
  // outside Bullet's three-element arrays if they got through.
  for (int32_t axis : {-1, 6, 100, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(axis);
    EXPECT_FALSE(Physics6DOFJoint::SetLimit(d6, axis, 1.0f, 2.0f));
    EXPECT_FALSE(Physics6DOFSpringJoint::EnableSpring(spring, axis, true));
    EXPECT_FALSE(Physics6DOFSpringJoint::SetSpringStiffness(spring, axis, 1.0f));
    EXPECT_FALSE(Physics6DOFSpringJoint::SetSpringDamping(spring, axis, 1.0f));
  }
  EXPECT_FALSE(Physics6DOFJoint::SetLimit(d6, 1, nan, 1.0f));
  EXPECT_FALSE(Physics6DOFJoint::SetLinearLowerLimit(d6, {nan, 0, 0}));
  // Still the -2 set earlier. The vector call would have written 0 here had it stored its finite
  // components before meeting the NaN in x, so a refusal has to come before any write.
  EXPECT_EQ(six->getTranslationalLimitMotor()->m_lowerLimit[1], -2.0f);
  // A joint of another kind is refused too.
  EXPECT_FALSE(Physics6DOFSpringJoint::EnableSpring(d6, 0, true));
  EXPECT_FALSE(PhysicsHingeJoint::SetMotor(slider, true, 1.0f, 1.0f));
  EXPECT_FALSE(PhysicsSliderJoint::SetLowerLinearLimit(cone, 1.0f));

  // Stiffness also works as the switch: a non-zero value enables the spring on that axis without a
  // call to EnableSpring, and zero turns it off again.
  ASSERT_TRUE(Physics6DOFSpringJoint::SetSpringStiffness(spring, 2, 5.0f));
  EXPECT_TRUE(springs->isSpringEnabled(2));
  EXPECT_EQ(springs->getStiffness(2), 5.0f);
  ASSERT_TRUE(Physics6DOFSpringJoint::SetSpringStiffness(spring, 2, 0.0f));
  EXPECT_FALSE(springs->isSpringEnabled(2));
  ASSERT_TRUE(Physics6DOFSpringJoint::SetSpringDamping(spring, 5, 0.25f));
  EXPECT_EQ(springs->getDamping(5), 0.25f);

  ASSERT_TRUE(PhysicsSliderJoint::SetLowerAngularLimit(slider, 4.0f));
  // Slider angles are wrapped as well: 4 lies beyond pi, so it is stored as 4 - 6.2832 = -2.2832.
  EXPECT_NEAR(static_cast<btSliderConstraint*>(slider)->getLowerAngLimit(), 4.0f - kTwoPi, 1e-5f);
  ASSERT_TRUE(PhysicsSliderJoint::SetDirLinearDamping(slider, 0.5f));
  EXPECT_EQ(static_cast<btSliderConstraint*>(slider)->getDampingDirLin(), 0.5f);

  auto* cone_twist = static_cast<btConeTwistConstraint*>(cone);
  // The span is remembered first so that the refused index 2 can be shown to leave it untouched.
  // Index 3 is the twist in Bullet's numbering for this constraint.
  const float twist = cone_twist->getTwistSpan();
  EXPECT_FALSE(PhysicsConeTwistJoint::SetLimit(cone, 2, 0.3f));
  EXPECT_EQ(cone_twist->getTwistSpan(), twist);
  ASSERT_TRUE(PhysicsConeTwistJoint::SetLimit(cone, 3, 0.3f));
  EXPECT_FLOAT_EQ(cone_twist->getTwistSpan(), 0.3f);
}

TEST_F(PhysicsJointTest, AFixedJointKeepsTheBodiesWhereTheyWere) {
  BulletDynamicComponent* a = Cube({0, 3, 0});
  BulletDynamicComponent* b = Cube({1.5f, 3, 0});
  // The centres are 1.5 apart, so pivots of +0.75 and -0.75 along x meet at the same point, (0.75,
  // 3, 0), and the joint starts with no error to correct.
  ASSERT_NE(PhysicsJoint::CreateFixed(&world_.physics, a, b, {0.75f, 0, 0}, {-0.75f, 0, 0}, true),
            nullptr);
  a->ApplyImpulseAt({0, 3.5f, 0.5f}, {0, 0, 1}, true);
  // An impulse changes velocities, not poses, so this still records the arrangement from before
  // any motion.
  const btTransform start =
      a->GetRigidBody()->getWorldTransform().inverseTimes(b->GetRigidBody()->getWorldTransform());
  // Two simulated seconds, with the joint having to pass a's push on to b.
  for (int i = 0; i < 120; ++i) world_.physics.Step(1.0f / 60.0f);
  const btTransform end =
      a->GetRigidBody()->getWorldTransform().inverseTimes(b->GetRigidBody()->getWorldTransform());
  EXPECT_LT((end.getOrigin() - start.getOrigin()).length(), 1e-3f);
  for (int row = 0; row < 3; ++row) {
    // Basis rows are unit vectors, so for small errors the length of their difference is about the
    // angle in radians: 1e-3 is roughly 0.06 degrees.
    EXPECT_LT((end.getBasis()[row] - start.getBasis()[row]).length(), 1e-3f);
  }
  // It moved: the impulse set it turning.
  EXPECT_GT(a->GetRigidBody()->getWorldTransform().getOrigin().distance(btVector3(0, 3, 0)), 1.0f);
}

// Turned, scaled and off-centre bodies: the joint must hold the rotation between them as it was
// made, whatever their axes, and leave them where they were relative to each other.
TEST_F(PhysicsJointTest, AFixedJointKeepsTurnedAndScaledBodiesAsTheyWere) {
  struct Case {
    const char* name;
    Vector3 angles_a, angles_b;
    float scale_a, scale_b;
    Vector3 com_a, com_b;
  };
  // The first case isolates rotation. The second adds unequal scales, 2 against 0.5, and shifted
  // centres of mass, so a frame built from the wrong origin or with scale left in it would show.
  const Case cases[] = {
      {"turned about different axes", {0.9f, 0, 0}, {0, 0.6f, 0.3f}, 1, 1, {}, {}},
      {"turned, scaled, off-centre",
       {-0.4f, 0.5f, 1.2f},
       {2.0f, -0.3f, 0},
       2,
       0.5f,
       {0.1f, 0.2f, 0},
       {0, -0.2f, 0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BulletDynamicComponent* a = PlacedCube({0, 3, 0}, c.angles_a, c.scale_a, c.com_a);
    BulletDynamicComponent* b = PlacedCube({1.5f, 3, 0}, c.angles_b, c.scale_b, c.com_b);
    // Both pivots on the point between the bodies, each in its body's own frame.
    const btVector3 between(0.75f, 3, 0);
    // Bullet's body transform sits at the centre of mass, so the pivots already account for the
    // offsets. invXform inverts by transposing the basis, which holds only for a pure rotation
    // without scale.
    const btVector3 pivot_a = a->GetRigidBody()->getWorldTransform().invXform(between);
    const btVector3 pivot_b = b->GetRigidBody()->getWorldTransform().invXform(between);
    ASSERT_NE(PhysicsJoint::CreateFixed(&world_.physics, a, b, FromBullet(pivot_a),
                                        FromBullet(pivot_b), true),
              nullptr);
    const btTransform start = Between(a, b);
    a->ApplyImpulseAt({0, 3.5f, 0.5f}, {0, 0, 1}, true);
    for (int i = 0; i < 120; ++i) world_.physics.Step(1.0f / 60.0f);
    const btTransform end = Between(a, b);
    // Ten times looser than in the test with upright cubes of scale 1.
    EXPECT_LT((end.getOrigin() - start.getOrigin()).length(), 1e-2f);
    for (int row = 0; row < 3; ++row) {
      EXPECT_LT((end.getBasis()[row] - start.getBasis()[row]).length(), 1e-2f) << row;
    }
    // Only the joint is removed between cases. The cubes stay in the world, and the next case
    // makes two new ones at the same starting places.
    world_.physics.DestroyJointsOf(a->GetRigidBody());
    world_.physics.DestroyJointsOf(b->GetRigidBody());
  }
}

TEST_F(PhysicsJointTest, ZeroOrNonFiniteAxesAndFramesMakeNoJointAndChangeNone) {
  BulletDynamicComponent* a = Cube({0, 3, 0});
  BulletDynamicComponent* b = Cube({2, 3, 0});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Vector3 origin{0, 0, 0};
  const Vector3 up{0, 1, 0};
  btTypedConstraint* hinge =
      PhysicsJoint::CreateHinge(&world_.physics, a, b, {1, 0, 0}, up, {-1, 0, 0}, up, true);
  ASSERT_NE(hinge, nullptr);
  // The last axis is finite, but its squared length of 1e-60 is below the smallest float and
  // becomes 0, so it cannot be normalised any more than the zero axis.
  const Vector3 bad_axes[] = {{0, 0, 0}, {nan, 1, 0}, {0, inf, 0}, {1e-30f, 0, 0}};
  for (const Vector3& axis : bad_axes) {
    SCOPED_TRACE(testing::Message() << axis.x << " " << axis.y << " " << axis.z);
    EXPECT_FALSE(PhysicsHingeJoint::SetAxis(hinge, axis));
    EXPECT_EQ(PhysicsJoint::CreateHinge(&world_.physics, a, b, origin, axis, origin, up, true),
              nullptr);
    EXPECT_EQ(PhysicsJoint::CreateHinge(&world_.physics, a, b, origin, up, origin, axis, true),
              nullptr);
    // Here the product is used as a pivot. Since 0 * inf is NaN, even the zero axis yields a
    // non-finite point, and 1e-30 * inf is infinite, so all four entries are bad pivots.
    EXPECT_EQ(PhysicsJoint::CreateFixed(&world_.physics, a, b, axis * inf, origin, true), nullptr);
  }
  Matrix34 broken = frame_;
  // A single NaN is enough to spoil a frame. It is tried once as the second frame and once as the
  // first.
  broken.axes.up.y = nan;
  EXPECT_EQ(PhysicsJoint::Create6DOF(&world_.physics, a, b, frame_, broken, true), nullptr);
  EXPECT_EQ(PhysicsJoint::CreateSlider(&world_.physics, a, b, broken, frame_, true), nullptr);
  // Only the hinge made at the start remains.
  EXPECT_EQ(world_.physics.GetJointCount(), 1u);
  // A long axis is taken as its direction.
  EXPECT_TRUE(PhysicsHingeJoint::SetAxis(hinge, {0, 0, 5}));
  // Stepping lets the solver use the new axis. A NaN or infinity stored by any earlier call would
  // spread to the poses or velocities here.
  for (int i = 0; i < 30; ++i) world_.physics.Step(1.0f / 60.0f);
  EXPECT_TRUE(Finite(a));
  EXPECT_TRUE(Finite(b));
}

// The library lists a joint on its bodies only when it keeps them from colliding: a joint that
// lets them collide must still go with either body.
TEST_F(PhysicsJointTest, JointsThatLetTheirBodiesCollideGoWithEitherBody) {
  BulletDynamicComponent* a = Cube({0, 0, 0});
  BulletDynamicComponent* b = Cube({2, 0, 0});
  BulletDynamicComponent* c = Cube({4, 0, 0});
  // The chain is a to b, b to c, and c to the world, all with the last argument false so that the
  // bodies may collide.
  ASSERT_NE(PhysicsJoint::Create6DOF(&world_.physics, a, b, frame_, frame_, false), nullptr);
  ASSERT_NE(PhysicsJoint::CreateBallSocket(&world_.physics, b, c, {1, 0, 0}, {-1, 0, 0}, false),
            nullptr);
  ASSERT_NE(PhysicsJoint::CreateSlider(&world_.physics, c, nullptr, frame_, frame_, false),
            nullptr);
  // b is the second body of one joint and the first of the other, so both roles are covered. Only
  // the slider from c to the world is left.
  b->GetOwnerEntity()->SetPhysics(nullptr);
  EXPECT_EQ(world_.physics.GetJointCount(), 1u);
  // The solver visits every constraint still in the world, so one left behind for the removed body
  // would be used here.
  for (int i = 0; i < 10; ++i) world_.physics.Step(1.0f / 60.0f);
  c->GetOwnerEntity()->SetPhysics(nullptr);
  EXPECT_EQ(world_.physics.GetJointCount(), 0u);
  // Checked apart from the joint count: Bullet's own list must be empty as well.
  EXPECT_EQ(world_.physics.GetDynamicsWorld()->getNumConstraints(), 0);
  world_.physics.Step(1.0f / 60.0f);
}

TEST_F(PhysicsJointTest, JointsGoWithTheirWorldCallOrEitherBody) {
  BulletDynamicComponent* a = Cube({0, 0, 0});
  BulletDynamicComponent* b = Cube({2, 0, 0});
  btTypedConstraint* first = PhysicsJoint::Create6DOF(&world_.physics, a, b, frame_, frame_, true);
  // The bodies are passed in the opposite order, so b is the second body of one joint and the
  // first of the other.
  btTypedConstraint* second =
      PhysicsJoint::CreateBallSocket(&world_.physics, b, a, {0, 0, 0}, {0, 0, 0}, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(PhysicsJoint::Destroy(&world_.physics, first));
  // The pointer dangles after the first call, so it may be compared with the joints held but not
  // followed.
  EXPECT_FALSE(PhysicsJoint::Destroy(&world_.physics, first));
  // These joints keep their bodies from colliding, so Bullet lists them on each body. Of b's two
  // entries one is left.
  EXPECT_EQ(b->GetRigidBody()->getNumConstraintRefs(), 1);
  // The second goes with a; a pointer to it is refused without being read.
  b->GetOwnerEntity()->SetPhysics(nullptr);
  EXPECT_EQ(world_.physics.GetJointCount(), 0u);
  // The surviving body must lose its entry too, or it would keep a pointer to a destroyed
  // constraint.
  EXPECT_EQ(a->GetRigidBody()->getNumConstraintRefs(), 0);
  EXPECT_FALSE(PhysicsJoint::Destroy(&world_.physics, second));
  // Joints still held go with the world.
  BulletDynamicComponent* c = Cube({4, 0, 0});
  EXPECT_NE(PhysicsJoint::CreateHinge2(&world_.physics, a, c, frame_, frame_, true), nullptr);
}

}  // namespace
}  // namespace tsr
