#pragma once
// Products of transforms: one frame expressed in another.

#include "system/math/math_types.h"

namespace tsr {

// out = b expressed in a's frame when a's axes are orthonormal: out's axis
// rows are b.axes * transpose(a.axes), its position is
// (b.position - a.position) * transpose(a.axes). out may alias a or b.
inline void MultiplyTransforms(const Matrix34& a, Matrix34& out, const Matrix34& b) {
  const Matrix33& frame = a.axes;
  auto in_frame = [&frame](const Vector3& v) {
    return Vector3{Dot(v, frame.right), Dot(v, frame.up), Dot(v, frame.forward)};
  };
  Matrix34 result;
  result.axes.right = in_frame(b.axes.right);
  result.axes.up = in_frame(b.axes.up);
  result.axes.forward = in_frame(b.axes.forward);
  result.position = in_frame(b.position - a.position);
  out = result;
}

}  // namespace tsr
