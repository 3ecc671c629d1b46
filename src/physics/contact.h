#pragma once
// One contact between two bodies as the physics code reports it to gameplay code: the contact
// normal and the linear velocity of each body before and after the contact was resolved.

#include "system/math/math_types.h"

namespace tsr {

struct Contact {
  Vector3 normal;
  // Index 0: the first body, 1: the second.
  Vector3 velocity_before[2];
  Vector3 velocity_after[2];

  // How fast the first body moves towards the second along the normal:
  // dot(v1 - v2, normal), x products first, then y, then z, in single precision.
  float GetRelativeNormalVelocityBefore() const;
  float GetRelativeNormalVelocityAfter() const;
};

}  // namespace tsr
