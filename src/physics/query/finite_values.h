#pragma once
// Whether values from scripts or files are finite: one that is not spreads through the solver
// to every body it touches, so the operations refuse it.

#include <cmath>

#include "system/math/math_types.h"

namespace tsr {

inline bool IsFinite(float value) {
  return std::isfinite(value);
}

inline bool IsFinite(const Vector3& v) {
  return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

}  // namespace tsr
