#pragma once
// Axes from scripts or files: a zero or non-finite one spreads through the solver to every body
// it touches, so the operations refuse it (IsFinite for the other values).

#include <cmath>

#include "system/math/finite.h"
#include "system/math/math_types.h"

namespace tsr {

// The direction of an axis from outside, of unit length; false for a zero or non-finite axis
// (the library divides by an axis' length when it builds a frame around it).
inline bool UnitAxis(const Vector3& axis, Vector3* out) {
  if (!IsFinite(axis)) return false;
  const double length =
      std::sqrt(double{axis.x} * axis.x + double{axis.y} * axis.y + double{axis.z} * axis.z);
  if (!(length > 1e-6)) return false;
  const auto inverse = static_cast<float>(1.0 / length);
  *out = {axis.x * inverse, axis.y * inverse, axis.z * inverse};
  return true;
}

}  // namespace tsr
