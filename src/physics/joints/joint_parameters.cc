// The parameter operations of the joint kinds.
#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "physics/joints/physics_joint.h"
#include "physics/query/bullet_convert.h"
#include "physics/query/finite_values.h"

namespace tsr {
namespace {

constexpr float kPi = 3.1415927f;
// 6-DOF axes: 0-2 linear, 3-5 angular.
constexpr int32_t kAxes = 6;
// Splits an axis number in two: below 3 it indexes the linear limits directly, from 3 on the
// angular index is the axis minus 3.
constexpr int32_t kLinearAxes = 3;

bool IsAxis(int32_t axis) {
  return axis >= 0 && axis < kAxes;
}

// The joint as the library class of `type`, or null for another kind.
template <class Constraint>
Constraint* As(btTypedConstraint* joint, btTypedConstraintType type) {
  // The type tag is what makes the static_cast valid, so callers must pair each class with its own
  // tag. The match is exact: a derived kind with another tag gives null.
  return joint != nullptr && joint->getConstraintType() == type ? static_cast<Constraint*>(joint)
                                                                : nullptr;
}

// Both 6-DOF kinds: the spring kind derives from the plain one.
btGeneric6DofConstraint* As6Dof(btTypedConstraint* joint) {
  // Two tags are accepted here, which As cannot do with its single comparison.
  if (joint == nullptr) return nullptr;
  const int type = joint->getConstraintType();
  return type == D6_CONSTRAINT_TYPE || type == D6_SPRING_CONSTRAINT_TYPE
             ? static_cast<btGeneric6DofConstraint*>(joint)
             : nullptr;
}

// A plain 6-DOF joint gives null here, so the spring operations return false for it and change
// nothing.
btGeneric6DofSpringConstraint* AsSpring(btTypedConstraint* joint) {
  return As<btGeneric6DofSpringConstraint>(joint, D6_SPRING_CONSTRAINT_TYPE);
}

btHingeConstraint* AsHinge(btTypedConstraint* joint) {
  return As<btHingeConstraint>(joint, HINGE_CONSTRAINT_TYPE);
}

btConeTwistConstraint* AsConeTwist(btTypedConstraint* joint) {
  return As<btConeTwistConstraint>(joint, CONETWIST_CONSTRAINT_TYPE);
}

btSliderConstraint* AsSlider(btTypedConstraint* joint) {
  return As<btSliderConstraint>(joint, SLIDER_CONSTRAINT_TYPE);
}

// Shared path of the 6-DOF vector setters: find the joint's class, check the vector, then let the
// callable apply it. On false the joint is untouched.
template <class Setter>
bool Set6Dof(btTypedConstraint* joint, const Vector3& v, Setter set) {
  btGeneric6DofConstraint* d6 = As6Dof(joint);
  if (d6 == nullptr || !IsFinite(v)) return false;
  set(*d6, ToBullet(v));
  return true;
}

// The slider counterpart of Set6Dof for a single number. The setter is a callable, not a member
// pointer, so that it can also wrap an angle or choose among several library calls.
template <class Setter>
bool SetSlider(btTypedConstraint* joint, float value, Setter set) {
  btSliderConstraint* slider = AsSlider(joint);
  if (slider == nullptr || !IsFinite(value)) return false;
  set(*slider, value);
  return true;
}

}  // namespace

float WrapJointAngle(float angle) {
  float r = std::fmod(angle, kTwoPi);
  if (r < -kPi) {
    r += kTwoPi;
  } else if (r > kPi) {
    r -= kTwoPi;
  }
  return r;
}

// --- 6-DOF -----------------------------------------------------------------------------------

bool Physics6DOFJoint::SetLinearLowerLimit(btTypedConstraint* joint, const Vector3& limit) {
  // Lower and upper limits are set by separate calls and not compared. The library reads equal
  // ends as a locked axis and a lower end above the upper one as a free axis, so the order of the
  // two values carries meaning.
  return Set6Dof(joint, limit, [](btGeneric6DofConstraint& d6, const btVector3& v) {
    d6.setLinearLowerLimit(v);
  });
}

bool Physics6DOFJoint::SetLinearUpperLimit(btTypedConstraint* joint, const Vector3& limit) {
  return Set6Dof(joint, limit, [](btGeneric6DofConstraint& d6, const btVector3& v) {
    d6.setLinearUpperLimit(v);
  });
}

bool Physics6DOFJoint::SetAngularLowerLimit(btTypedConstraint* joint, const Vector3& limit) {
  // Not wrapped here, because the library's angular limit setters normalize each component
  // themselves.
  return Set6Dof(joint, limit, [](btGeneric6DofConstraint& d6, const btVector3& v) {
    d6.setAngularLowerLimit(v);
  });
}

bool Physics6DOFJoint::SetAngularUpperLimit(btTypedConstraint* joint, const Vector3& limit) {
  return Set6Dof(joint, limit, [](btGeneric6DofConstraint& d6, const btVector3& v) {
    d6.setAngularUpperLimit(v);
  });
}

// Sets both ends of one axis and leaves the other axes alone. Axis 1 is the second linear axis;
// axis 4 is angular axis 4 - 3 = 1.
bool Physics6DOFJoint::SetLimit(btTypedConstraint* joint, int32_t axis, float low, float high) {
  btGeneric6DofConstraint* d6 = As6Dof(joint);
  // The library indexes its limit arrays with the axis unchecked.
  if (d6 == nullptr || !IsAxis(axis) || !IsFinite(low) || !IsFinite(high)) return false;
  if (axis < kLinearAxes) {
    d6->getTranslationalLimitMotor()->m_lowerLimit[axis] = low;
    d6->getTranslationalLimitMotor()->m_upperLimit[axis] = high;
  } else {
    btRotationalLimitMotor* motor = d6->getRotationalLimitMotor(axis - kLinearAxes);
    // These fields are written directly, past the library's normalizing setters, so the wrap has
    // to happen here. Each end is wrapped by itself, which can reverse their order: a high of 4 is
    // stored as -2.2832.
    motor->m_loLimit = WrapJointAngle(low);
    motor->m_hiLimit = WrapJointAngle(high);
  }
  return true;
}

// Changes only the switch and keeps the stiffness and damping already set.
bool Physics6DOFSpringJoint::EnableSpring(btTypedConstraint* joint, int32_t axis, bool on) {
  btGeneric6DofSpringConstraint* spring = AsSpring(joint);
  if (spring == nullptr || !IsAxis(axis)) return false;
  spring->enableSpring(axis, on);
  return true;
}

bool Physics6DOFSpringJoint::SetSpringStiffness(btTypedConstraint* joint, int32_t axis,
                                                float stiffness) {
  btGeneric6DofSpringConstraint* spring = AsSpring(joint);
  if (spring == nullptr || !IsAxis(axis) || !IsFinite(stiffness)) return false;
  // The stiffness also decides the switch: 0 turns the spring off and another value turns it on,
  // even after EnableSpring turned it off. To keep a stiff spring off, call EnableSpring after
  // this.
  spring->enableSpring(axis, stiffness != 0.0f);
  spring->setStiffness(axis, stiffness);
  return true;
}

bool Physics6DOFSpringJoint::SetSpringDamping(btTypedConstraint* joint, int32_t axis,
                                              float damping) {
  btGeneric6DofSpringConstraint* spring = AsSpring(joint);
  if (spring == nullptr || !IsAxis(axis) || !IsFinite(damping)) return false;
  // Leaves the switch alone, so damping set on an axis whose spring is off waits until the spring
  // is enabled. In the library's scale 1 means no damping.
  spring->setDamping(axis, damping);
  return true;
}

// --- Hinge -----------------------------------------------------------------------------------

bool PhysicsHingeJoint::SetAxis(btTypedConstraint* joint, const Vector3& axis) {
  btHingeConstraint* hinge = AsHinge(joint);
  // A zero axis would turn both bodies' positions and velocities to NaN.
  Vector3 unit;
  if (hinge == nullptr || !UnitAxis(axis, &unit)) return false;
  // A named variable is needed because setAxis takes a non-const reference, which cannot bind to a
  // temporary.
  btVector3 in_a = ToBullet(unit);
  hinge->setAxis(in_a);
  return true;
}

bool PhysicsHingeJoint::SetLimits(btTypedConstraint* joint, float low, float high, float softness,
                                  float bias, float relaxation) {
  btHingeConstraint* hinge = AsHinge(joint);
  if (hinge == nullptr || !IsFinite(low) || !IsFinite(high) || !IsFinite(softness) ||
      !IsFinite(bias) || !IsFinite(relaxation)) {
    return false;
  }
  // The angles go in unwrapped, since the library works from the width high - low. For 3 and 4
  // that is 1; wrapping 4 to -2.2832 first would make it negative, which means no limit.
  hinge->setLimit(low, high, softness, bias, relaxation);
  return true;
}

bool PhysicsHingeJoint::SetMotor(btTypedConstraint* joint, bool on, float target_velocity,
                                 float max_impulse) {
  btHingeConstraint* hinge = AsHinge(joint);
  if (hinge == nullptr || !IsFinite(target_velocity) || !IsFinite(max_impulse)) return false;
  // Velocity and impulse are stored even when the motor is switched off, so both must be finite in
  // that case too.
  hinge->enableAngularMotor(on, target_velocity, max_impulse);
  return true;
}

// Drives the hinge towards an angle by way of a motor velocity: the library divides the remaining
// angle by the time step, so 0.3 radians to go with a step of 0.1 gives 3 radians per second. That
// velocity is worked out once per call and does not follow the hinge, so call this again as the
// hinge moves.
bool PhysicsHingeJoint::SetMotorTargetAngle(btTypedConstraint* joint, float angle, float time_step,
                                            float max_impulse) {
  btHingeConstraint* hinge = AsHinge(joint);
  // The library divides by the time step.
  if (hinge == nullptr || !IsFinite(angle) || !IsFinite(max_impulse) || !IsFinite(time_step) ||
      !(time_step > 0.0f)) {
    return false;
  }
  // setMotorTarget sets only the velocity, so the motor must also be enabled and given its impulse
  // limit.
  hinge->enableMotor(true);
  hinge->setMaxMotorImpulse(max_impulse);
  hinge->setMotorTarget(angle, time_step);
  return true;
}

// --- Cone-twist ------------------------------------------------------------------------------

bool PhysicsConeTwistJoint::SetLimit(btTypedConstraint* joint, int32_t index, float value) {
  btConeTwistConstraint* cone = AsConeTwist(joint);
  // The library numbers these limits 3 for twist, 4 for the second swing and 5 for the first, and
  // ignores other indices without a sign. The range test turns that into a false result.
  if (cone == nullptr || index < 3 || index > 5 || !IsFinite(value)) return false;
  cone->setLimit(index, value);
  return true;
}

bool PhysicsConeTwistJoint::SetLimits(btTypedConstraint* joint, float swing1, float swing2,
                                      float twist, float softness, float bias, float relaxation) {
  btConeTwistConstraint* cone = AsConeTwist(joint);
  if (cone == nullptr || !IsFinite(swing1) || !IsFinite(swing2) || !IsFinite(twist) ||
      !IsFinite(softness) || !IsFinite(bias) || !IsFinite(relaxation)) {
    return false;
  }
  // Same limits as indices 5, 4 and 3 of SetLimit, in that order, but set together with the three
  // solver factors.
  cone->setLimit(swing1, swing2, twist, softness, bias, relaxation);
  return true;
}

// --- Slider ----------------------------------------------------------------------------------

bool PhysicsSliderJoint::SetLowerLinearLimit(btTypedConstraint* joint, float limit) {
  // As with the 6-DOF joints, a lower limit above the upper one leaves the slider free along its
  // axis.
  return SetSlider(joint, limit, [](btSliderConstraint& s, float v) { s.setLowerLinLimit(v); });
}

bool PhysicsSliderJoint::SetUpperLinearLimit(btTypedConstraint* joint, float limit) {
  return SetSlider(joint, limit, [](btSliderConstraint& s, float v) { s.setUpperLinLimit(v); });
}

bool PhysicsSliderJoint::SetLowerAngularLimit(btTypedConstraint* joint, float limit) {
  // SetSlider has checked the angle before the lambda wraps it, so WrapJointAngle gets a finite
  // value.
  return SetSlider(joint, limit,
                   [](btSliderConstraint& s, float v) { s.setLowerAngLimit(WrapJointAngle(v)); });
}

bool PhysicsSliderJoint::SetUpperAngularLimit(btTypedConstraint* joint, float limit) {
  return SetSlider(joint, limit,
                   [](btSliderConstraint& s, float v) { s.setUpperAngLimit(WrapJointAngle(v)); });
}

// Reads the position the library last computed. A joint of another kind, or null, gives 0, which
// looks the same as a slider at its origin.
float PhysicsSliderJoint::GetLinearPos(btTypedConstraint* joint) {
  btSliderConstraint* slider = AsSlider(joint);
  return slider != nullptr ? slider->getLinearPos() : 0.0f;
}

// The angle about the slide axis, with the same 0 for a joint that is no slider.
float PhysicsSliderJoint::GetAngularPos(btTypedConstraint* joint) {
  btSliderConstraint* slider = AsSlider(joint);
  return slider != nullptr ? slider->getAngularPos() : 0.0f;
}

bool PhysicsSliderJoint::SetParam(btTypedConstraint* joint, Param param, float value) {
  return SetSlider(joint, value, [param](btSliderConstraint& s, float v) {
    // There is no default case: a value outside the enumeration changes nothing, yet SetSlider
    // still returns true. A new enumerator needs its own case here.
    switch (param) {
      // The Dir group acts on motion along and about the slide axis while it is within the limits.
      case Param::kDirLinearSoftness:
        s.setSoftnessDirLin(v);
        break;
      case Param::kDirLinearRestitution:
        s.setRestitutionDirLin(v);
        break;
      case Param::kDirLinearDamping:
        s.setDampingDirLin(v);
        break;
      case Param::kDirAngularSoftness:
        s.setSoftnessDirAng(v);
        break;
      case Param::kDirAngularRestitution:
        s.setRestitutionDirAng(v);
        break;
      case Param::kDirAngularDamping:
        s.setDampingDirAng(v);
        break;
      // The Lim group acts once a limit is reached.
      case Param::kLimLinearSoftness:
        s.setSoftnessLimLin(v);
        break;
      case Param::kLimLinearRestitution:
        s.setRestitutionLimLin(v);
        break;
      case Param::kLimLinearDamping:
        s.setDampingLimLin(v);
        break;
      case Param::kLimAngularSoftness:
        s.setSoftnessLimAng(v);
        break;
      case Param::kLimAngularRestitution:
        s.setRestitutionLimAng(v);
        break;
      case Param::kLimAngularDamping:
        s.setDampingLimAng(v);
        break;
      // The Ortho group acts on motion off the slide axis, which the joint holds back.
      case Param::kOrthoLinearSoftness:
        s.setSoftnessOrthoLin(v);
        break;
      case Param::kOrthoLinearRestitution:
        s.setRestitutionOrthoLin(v);
        break;
      case Param::kOrthoLinearDamping:
        s.setDampingOrthoLin(v);
        break;
      case Param::kOrthoAngularSoftness:
        s.setSoftnessOrthoAng(v);
        break;
      case Param::kOrthoAngularRestitution:
        s.setRestitutionOrthoAng(v);
        break;
      case Param::kOrthoAngularDamping:
        s.setDampingOrthoAng(v);
        break;
    }
  });
}

bool PhysicsSliderJoint::SetLinearMotorEnabled(btTypedConstraint* joint, bool on) {
  // A switch has no number to check, so SetSlider is not used here.
  btSliderConstraint* slider = AsSlider(joint);
  if (slider == nullptr) return false;
  slider->setPoweredLinMotor(on);
  return true;
}

bool PhysicsSliderJoint::SetAngularMotorEnabled(btTypedConstraint* joint, bool on) {
  btSliderConstraint* slider = AsSlider(joint);
  if (slider == nullptr) return false;
  slider->setPoweredAngMotor(on);
  return true;
}

bool PhysicsSliderJoint::SetLinearMotorVelocity(btTypedConstraint* joint, float velocity) {
  // Only stores the target: the motor must also be powered and have a maximum force above zero to
  // move anything.
  return SetSlider(joint, velocity,
                   [](btSliderConstraint& s, float v) { s.setTargetLinMotorVelocity(v); });
}

bool PhysicsSliderJoint::SetAngularMotorVelocity(btTypedConstraint* joint, float velocity) {
  return SetSlider(joint, velocity,
                   [](btSliderConstraint& s, float v) { s.setTargetAngMotorVelocity(v); });
}

bool PhysicsSliderJoint::SetLinearMotorMaxForce(btTypedConstraint* joint, float force) {
  // This caps what the motor may apply to reach its target velocity; a cap of 0 leaves it without
  // effect even when enabled.
  return SetSlider(joint, force, [](btSliderConstraint& s, float v) { s.setMaxLinMotorForce(v); });
}

bool PhysicsSliderJoint::SetAngularMotorMaxForce(btTypedConstraint* joint, float force) {
  return SetSlider(joint, force, [](btSliderConstraint& s, float v) { s.setMaxAngMotorForce(v); });
}

}  // namespace tsr
