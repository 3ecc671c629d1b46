/*
 * Builds the Bullet constraints that tie two dynamic bodies together, or one to the world, and
 * takes them down again. Each creator first refuses input that is not finite, directly or in
 * CreateFramed, and then goes through CreateWith, which turns the components into rigid bodies,
 * lets a callback construct the constraint and passes it to Install. A null second body tells the
 * callback to use the one-body constructor. The checks come before the constraint is allocated, so
 * a refused request leaves nothing to free and the world unchanged.
 */
#include "physics/joints/physics_joint.h"

#include <btBulletDynamicsCommon.h>

#include "physics/bodies/bullet_dynamic_component.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/finite_values.h"
#include "physics/world/physics_world.h"

namespace tsr {
namespace {

constexpr float kDebugDrawSize = 0.1f;
// Iteration count given to each spring joint by itself, in place of the solver's common setting.
constexpr int kSpringSolverIterations = 20;

// A null component and one that is not dynamic both come out as null, so callers need a single
// test. For a that means no joint, for b a joint to the world.
btRigidBody* DynamicBodyOf(PhysicsComponent* component) {
  auto* dynamic = component != nullptr ? ItemCast<BulletDynamicComponent>(component) : nullptr;
  return dynamic != nullptr ? dynamic->GetRigidBody() : nullptr;
}

btTransform Frame(const Matrix34& matrix) {
  btTransform out;
  ToBullet(matrix, out);
  return out;
}

// Hands a new joint to the world; the world owns it from here.
btTypedConstraint* Install(PhysicsWorld* world, btTypedConstraint* joint, bool no_collision) {
  // The joint is set up before AddJoint, while this function is still the only one holding it.
  joint->setDbgDrawSize(kDebugDrawSize);
  joint->setUserConstraintPtr(world);
  world->AddJoint(joint, no_collision);
  return joint;
}

// Shared tail of the creators. make receives a as a reference, since it must exist, and b as a
// pointer that may be null; it returns a newly allocated constraint whose ownership passes on to
// the world.
template <class Make>
btTypedConstraint* CreateWith(PhysicsWorld* world, PhysicsComponent* a, PhysicsComponent* b,
                              bool no_collision, Make make) {
  btRigidBody* body_a = DynamicBodyOf(a);
  // Tested before make runs: a constraint allocated without a world to take it would have no
  // owner.
  if (world == nullptr || body_a == nullptr) return nullptr;
  return Install(world, make(*body_a, DynamicBodyOf(b)), no_collision);
}

// For constraint types whose constructors take both frames, or one, followed by a reference-frame
// flag. frame_b must be finite even when b is not dynamic and the frame goes unused.
template <class Constraint>
btTypedConstraint* CreateFramed(PhysicsWorld* world, PhysicsComponent* a, PhysicsComponent* b,
                                const Matrix34& frame_a, const Matrix34& frame_b,
                                bool no_collision) {
  // A frame that is not finite spreads NaN through the solver to both bodies.
  if (!IsFinite(frame_a) || !IsFinite(frame_b)) return nullptr;
  return CreateWith(world, a, b, no_collision,
                    [&](btRigidBody& ra, btRigidBody* rb) -> btTypedConstraint* {
                      if (rb != nullptr) {
                        return new Constraint(ra, *rb, Frame(frame_a), Frame(frame_b), true);
                      }
                      // The world side gets no frame from the caller: the library derives it from
                      // where frame_a lies at this moment, so the body must already be in its
                      // intended pose.
                      return new Constraint(ra, Frame(frame_a), true);
                    });
}

// Equal lower and upper limits lock an axis, while a lower limit above the upper one leaves it
// free. The angular axes start out free, so setting only the linear limits would still let the
// bodies turn.
void LockAllAxes(btGeneric6DofConstraint& joint) {
  const btVector3 zero(0, 0, 0);
  joint.setLinearLowerLimit(zero);
  joint.setLinearUpperLimit(zero);
  joint.setAngularLowerLimit(zero);
  joint.setAngularUpperLimit(zero);
}

}  // namespace

btTypedConstraint* PhysicsJoint::Create6DOF(PhysicsWorld* world, PhysicsComponent* a,
                                            PhysicsComponent* b, const Matrix34& frame_a,
                                            const Matrix34& frame_b, bool no_collision) {
  return CreateFramed<btGeneric6DofConstraint>(world, a, b, frame_a, frame_b, no_collision);
}

btTypedConstraint* PhysicsJoint::Create6DOFSpring(PhysicsWorld* world, PhysicsComponent* a,
                                                  PhysicsComponent* b, const Matrix34& frame_a,
                                                  const Matrix34& frame_b, bool no_collision) {
  // Repeats the test in CreateFramed because this creator goes straight to CreateWith: the spring
  // joint needs a further setting between construction and installation.
  if (!IsFinite(frame_a) || !IsFinite(frame_b)) return nullptr;
  return CreateWith(
      world, a, b, no_collision, [&](btRigidBody& ra, btRigidBody* rb) -> btTypedConstraint* {
        btGeneric6DofSpringConstraint* joint =
            rb != nullptr
                ? new btGeneric6DofSpringConstraint(ra, *rb, Frame(frame_a), Frame(frame_b), true)
                : new btGeneric6DofSpringConstraint(ra, Frame(frame_a), true);
        joint->setOverrideNumSolverIterations(kSpringSolverIterations);
        return joint;
      });
}

btTypedConstraint* PhysicsJoint::CreateBallSocket(PhysicsWorld* world, PhysicsComponent* a,
                                                  PhysicsComponent* b, const Vector3& pivot_a,
                                                  const Vector3& pivot_b, bool no_collision) {
  if (!IsFinite(pivot_a) || !IsFinite(pivot_b)) return nullptr;
  return CreateWith(
      world, a, b, no_collision, [&](btRigidBody& ra, btRigidBody* rb) -> btTypedConstraint* {
        if (rb != nullptr) {
          return new btPoint2PointConstraint(ra, *rb, ToBullet(pivot_a), ToBullet(pivot_b));
        }
        // With one body, pivot_a is pinned to the world point it occupies now, and pivot_b is
        // ignored.
        return new btPoint2PointConstraint(ra, ToBullet(pivot_a));
      });
}

btTypedConstraint* PhysicsJoint::CreateConeTwist(PhysicsWorld* world, PhysicsComponent* a,
                                                 PhysicsComponent* b, const Matrix34& frame_a,
                                                 const Matrix34& frame_b, bool no_collision) {
  if (!IsFinite(frame_a) || !IsFinite(frame_b)) return nullptr;
  // This constraint's constructors take no reference-frame flag, so CreateFramed does not fit
  // them.
  return CreateWith(world, a, b, no_collision,
                    [&](btRigidBody& ra, btRigidBody* rb) -> btTypedConstraint* {
                      if (rb != nullptr) {
                        return new btConeTwistConstraint(ra, *rb, Frame(frame_a), Frame(frame_b));
                      }
                      return new btConeTwistConstraint(ra, Frame(frame_a));
                    });
}

btTypedConstraint* PhysicsJoint::CreateFixed(PhysicsWorld* world, PhysicsComponent* a,
                                             PhysicsComponent* b, const Vector3& pivot_a,
                                             const Vector3& pivot_b, bool no_collision) {
  if (!IsFinite(pivot_a) || !IsFinite(pivot_b)) return nullptr;
  return CreateWith(
      world, a, b, no_collision, [&](btRigidBody& ra, btRigidBody* rb) -> btTypedConstraint* {
        // Pivots carry no rotation, so the joint's axes are simply those of a.
        btTransform frame_a = btTransform::getIdentity();
        frame_a.setOrigin(ToBullet(pivot_a));
        btGeneric6DofConstraint* joint = nullptr;
        if (rb != nullptr) {
          // A's frame has a's axes; B's frame must have the same axes seen from
          // b, Rb^T Ra, so that the locked joint holds the rotation between the
          // bodies as it is now. (Ra Rb^T would pull turned bodies into another.)
          const btMatrix3x3& basis_a = ra.getWorldTransform().getBasis();
          const btMatrix3x3& basis_b = rb->getWorldTransform().getBasis();
          // With a turned 90 degrees about z and b unturned, the product is that same 90 degree
          // turn; with both turned alike it is the identity. Either way Rb times this basis gives
          // Ra, so the relative angle starts at zero, just where the limits lock it.
          const btTransform frame_b(basis_b.transposeTimes(basis_a), ToBullet(pivot_b));
          joint = new btGeneric6DofConstraint(ra, *rb, frame_a, frame_b, true);
        } else {
          joint = new btGeneric6DofConstraint(ra, frame_a, true);
        }
        // Unlike the rotation, the offset comes from the pivots and not from the current
        // positions. For unturned bodies with pivots (1, 0, 0) and (-1, 0, 0), the joint holds b 2
        // units along x from a, and pulls it there if it starts elsewhere.
        LockAllAxes(*joint);
        return joint;
      });
}

btTypedConstraint* PhysicsJoint::CreateHinge(PhysicsWorld* world, PhysicsComponent* a,
                                             PhysicsComponent* b, const Vector3& pivot_a,
                                             const Vector3& axis_a, const Vector3& pivot_b,
                                             const Vector3& axis_b, bool no_collision) {
  // The library keeps the axes as given as its frames' third axes: of unit length, or the frames
  // are not rotations.
  Vector3 unit_a;
  Vector3 unit_b;
  if (!IsFinite(pivot_a) || !IsFinite(pivot_b) || !UnitAxis(axis_a, &unit_a)) return nullptr;
  // The one-body form has no second axis.
  if (DynamicBodyOf(b) != nullptr && !UnitAxis(axis_b, &unit_b)) return nullptr;
  return CreateWith(world, a, b, no_collision,
                    [&](btRigidBody& ra, btRigidBody* rb) -> btTypedConstraint* {
                      if (rb != nullptr) {
                        return new btHingeConstraint(ra, *rb, ToBullet(pivot_a), ToBullet(pivot_b),
                                                     ToBullet(unit_a), ToBullet(unit_b), true);
                      }
                      return new btHingeConstraint(ra, ToBullet(pivot_a), ToBullet(unit_a), false);
                    });
}

btTypedConstraint* PhysicsJoint::CreateHinge2(PhysicsWorld* world, PhysicsComponent* a,
                                              PhysicsComponent* b, const Matrix34& frame_a,
                                              const Matrix34& frame_b, bool no_collision) {
  if (!IsFinite(frame_a) || !IsFinite(frame_b)) return nullptr;
  // Here the hinge turns about the z axis of the given frames, so no separate axis has to be
  // normalised.
  return CreateWith(world, a, b, no_collision,
                    [&](btRigidBody& ra, btRigidBody* rb) -> btTypedConstraint* {
                      if (rb != nullptr) {
                        return new btHingeConstraint(ra, *rb, Frame(frame_a), Frame(frame_b), true);
                      }
                      return new btHingeConstraint(ra, Frame(frame_a), true);
                    });
}

btTypedConstraint* PhysicsJoint::CreateSlider(PhysicsWorld* world, PhysicsComponent* a,
                                              PhysicsComponent* b, const Matrix34& frame_a,
                                              const Matrix34& frame_b, bool no_collision) {
  return CreateFramed<btSliderConstraint>(world, a, b, frame_a, frame_b, no_collision);
}

// A null world gives false without touching the joint. After true the caller's pointer is dangling
// and must be dropped.
bool PhysicsJoint::Destroy(PhysicsWorld* world, btTypedConstraint* joint) {
  return world != nullptr && world->DestroyJoint(joint);
}

}  // namespace tsr
