#pragma once
// The 3x3 product of the physics components; header-only so that the core
// math can use it without linking against physics.

#include "system/math_types.h"

namespace tsr {

inline void Matrix33::Multiply(Matrix33& out, const Matrix33& a, const Matrix33& b) {
  // Row i of the result is row i of b times a; computed aside so that out may
  // alias a or b.
  const Matrix33 result = {a.right * b.right.x + a.up * b.right.y + a.forward * b.right.z,
                           a.right * b.up.x + a.up * b.up.y + a.forward * b.up.z,
                           a.right * b.forward.x + a.up * b.forward.y + a.forward * b.forward.z};
  out = result;
}

}  // namespace tsr
