#pragma once
// Joints link two dynamic bodies, or one dynamic body and the world, through the physics
// library's typed constraints. A joint belongs to the physics world it was added to (the
// constraint's user pointer names it) and goes with either of its bodies, with its world, or
// through Destroy.
//
//   btTypedConstraint* hinge = PhysicsJoint::CreateHinge(world, door, frame, nullptr, {}, ...);
//   PhysicsHingeJoint::SetLimits(hinge, -1.5f, 1.5f, 0.9f, 0.3f, 1.0f);
//   PhysicsJoint::Destroy(world, hinge);

#include "system/math/math_types.h"

class btTypedConstraint;

namespace tsr {

class PhysicsComponent;
class PhysicsWorld;

// Creation. a and b count only when they are dynamic bodies; without a dynamic a there is no
// joint (null), without a dynamic b the joint ties a to the world. `no_collision` keeps the two
// bodies from colliding with each other. Frames, pivots or axes that are not finite, and zero
// hinge axes, make no joint (null).
struct PhysicsJoint {
  static btTypedConstraint* Create6DOF(PhysicsWorld* world, PhysicsComponent* a,
                                       PhysicsComponent* b, const Matrix34& frame_a,
                                       const Matrix34& frame_b, bool no_collision);
  static btTypedConstraint* Create6DOFSpring(PhysicsWorld* world, PhysicsComponent* a,
                                             PhysicsComponent* b, const Matrix34& frame_a,
                                             const Matrix34& frame_b, bool no_collision);
  static btTypedConstraint* CreateBallSocket(PhysicsWorld* world, PhysicsComponent* a,
                                             PhysicsComponent* b, const Vector3& pivot_a,
                                             const Vector3& pivot_b, bool no_collision);
  static btTypedConstraint* CreateConeTwist(PhysicsWorld* world, PhysicsComponent* a,
                                            PhysicsComponent* b, const Matrix34& frame_a,
                                            const Matrix34& frame_b, bool no_collision);
  // Locks all six axes, holding the rotation between the bodies as it is when the joint is made;
  // the pivots are in each body's own frame.
  static btTypedConstraint* CreateFixed(PhysicsWorld* world, PhysicsComponent* a,
                                        PhysicsComponent* b, const Vector3& pivot_a,
                                        const Vector3& pivot_b, bool no_collision);
  static btTypedConstraint* CreateHinge(PhysicsWorld* world, PhysicsComponent* a,
                                        PhysicsComponent* b, const Vector3& pivot_a,
                                        const Vector3& axis_a, const Vector3& pivot_b,
                                        const Vector3& axis_b, bool no_collision);
  static btTypedConstraint* CreateHinge2(PhysicsWorld* world, PhysicsComponent* a,
                                         PhysicsComponent* b, const Matrix34& frame_a,
                                         const Matrix34& frame_b, bool no_collision);
  static btTypedConstraint* CreateSlider(PhysicsWorld* world, PhysicsComponent* a,
                                         PhysicsComponent* b, const Matrix34& frame_a,
                                         const Matrix34& frame_b, bool no_collision);
  // Takes the joint out of the world and deletes it; false for a joint the world does not hold
  // (one that went with a body, or was never made). The joint is only compared, never read,
  // until the world has found it.
  static bool Destroy(PhysicsWorld* world, btTypedConstraint* joint);
};

// The parameter operations below refuse (false) a joint of another kind, an index outside the
// kind's axes, and values that are not finite.

// Angles wrapped to [-pi, pi].
float WrapJointAngle(float angle);

struct Physics6DOFJoint {
  static bool SetLinearLowerLimit(btTypedConstraint* joint, const Vector3& limit);
  static bool SetLinearUpperLimit(btTypedConstraint* joint, const Vector3& limit);
  static bool SetAngularLowerLimit(btTypedConstraint* joint, const Vector3& limit);
  static bool SetAngularUpperLimit(btTypedConstraint* joint, const Vector3& limit);
  // Axes 0-2 linear, 3-5 angular (wrapped).
  static bool SetLimit(btTypedConstraint* joint, int32_t axis, float low, float high);
};

struct Physics6DOFSpringJoint {
  static bool EnableSpring(btTypedConstraint* joint, int32_t axis, bool on);
  // Stiffness 0 switches the axis' spring off, any other on.
  static bool SetSpringStiffness(btTypedConstraint* joint, int32_t axis, float stiffness);
  static bool SetSpringDamping(btTypedConstraint* joint, int32_t axis, float damping);
};

struct PhysicsHingeJoint {
  // The axis in a's frame; a zero or non-finite axis is refused.
  static bool SetAxis(btTypedConstraint* joint, const Vector3& axis);
  static bool SetLimits(btTypedConstraint* joint, float low, float high, float softness, float bias,
                        float relaxation);
  static bool SetMotor(btTypedConstraint* joint, bool on, float target_velocity, float max_impulse);
  static bool SetMotorTargetAngle(btTypedConstraint* joint, float angle, float time_step,
                                  float max_impulse);
};

struct PhysicsConeTwistJoint {
  // 3 twist span, 4 swing span 2, 5 swing span 1.
  static bool SetLimit(btTypedConstraint* joint, int32_t index, float value);
  static bool SetLimits(btTypedConstraint* joint, float swing1, float swing2, float twist,
                        float softness, float bias, float relaxation);
};

struct PhysicsSliderJoint {
  enum class Param {
    kDirLinearSoftness,
    kDirLinearRestitution,
    kDirLinearDamping,
    kDirAngularSoftness,
    kDirAngularRestitution,
    kDirAngularDamping,
    kLimLinearSoftness,
    kLimLinearRestitution,
    kLimLinearDamping,
    kLimAngularSoftness,
    kLimAngularRestitution,
    kLimAngularDamping,
    kOrthoLinearSoftness,
    kOrthoLinearRestitution,
    kOrthoLinearDamping,
    kOrthoAngularSoftness,
    kOrthoAngularRestitution,
    kOrthoAngularDamping,
  };
  static bool SetLowerLinearLimit(btTypedConstraint* joint, float limit);
  static bool SetUpperLinearLimit(btTypedConstraint* joint, float limit);
  static bool SetLowerAngularLimit(btTypedConstraint* joint, float limit);
  static bool SetUpperAngularLimit(btTypedConstraint* joint, float limit);
  static float GetLinearPos(btTypedConstraint* joint);
  static float GetAngularPos(btTypedConstraint* joint);
  // The eighteen softness, restitution and damping parameters.
  static bool SetParam(btTypedConstraint* joint, Param param, float value);
  static bool SetDirLinearSoftness(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kDirLinearSoftness, value);
  }
  static bool SetDirLinearRestitution(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kDirLinearRestitution, value);
  }
  static bool SetDirLinearDamping(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kDirLinearDamping, value);
  }
  static bool SetDirAngularSoftness(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kDirAngularSoftness, value);
  }
  static bool SetDirAngularRestitution(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kDirAngularRestitution, value);
  }
  static bool SetDirAngularDamping(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kDirAngularDamping, value);
  }
  static bool SetLimLinearSoftness(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kLimLinearSoftness, value);
  }
  static bool SetLimLinearRestitution(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kLimLinearRestitution, value);
  }
  static bool SetLimLinearDamping(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kLimLinearDamping, value);
  }
  static bool SetLimAngularSoftness(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kLimAngularSoftness, value);
  }
  static bool SetLimAngularRestitution(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kLimAngularRestitution, value);
  }
  static bool SetLimAngularDamping(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kLimAngularDamping, value);
  }
  static bool SetOrthoLinearSoftness(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kOrthoLinearSoftness, value);
  }
  static bool SetOrthoLinearRestitution(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kOrthoLinearRestitution, value);
  }
  static bool SetOrthoLinearDamping(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kOrthoLinearDamping, value);
  }
  static bool SetOrthoAngularSoftness(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kOrthoAngularSoftness, value);
  }
  static bool SetOrthoAngularRestitution(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kOrthoAngularRestitution, value);
  }
  static bool SetOrthoAngularDamping(btTypedConstraint* joint, float value) {
    return SetParam(joint, Param::kOrthoAngularDamping, value);
  }
  static bool SetLinearMotorEnabled(btTypedConstraint* joint, bool on);
  static bool SetAngularMotorEnabled(btTypedConstraint* joint, bool on);
  static bool SetLinearMotorVelocity(btTypedConstraint* joint, float velocity);
  static bool SetAngularMotorVelocity(btTypedConstraint* joint, float velocity);
  static bool SetLinearMotorMaxForce(btTypedConstraint* joint, float force);
  static bool SetAngularMotorMaxForce(btTypedConstraint* joint, float force);
};

}  // namespace tsr
