#pragma once
// Whether values from scripts, files or packets are finite numbers: NaN and the infinities pass
// every clamp (a comparison with NaN is false) and then spread through whatever uses them.

#include <cmath>

#include "system/math/math_types.h"

namespace tsr {

inline bool IsFinite(float value) {
  return std::isfinite(value);
}

inline bool IsFinite(const Vector3& v) {
  return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}

inline bool IsFinite(const Matrix34& m) {
  return IsFinite(m.axes.right) && IsFinite(m.axes.up) && IsFinite(m.axes.forward) &&
         IsFinite(m.position);
}

}  // namespace tsr
