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

// p placed by m: its axes scaled by p's coordinates, then moved to m's position.
inline Vector3 TransformPoint(const Matrix34& m, const Vector3& p) {
  return m.axes.right * p.x + m.axes.up * p.y + m.axes.forward * p.z + m.position;
}

// v turned by m's axes, without a move.
inline Vector3 TransformVector(const Matrix33& m, const Vector3& v) {
  return m.right * v.x + m.up * v.y + m.forward * v.z;
}

// out = a * b for two affine row matrices taken as 4x4 with the last row (0, 0, 0, 1): the 2D
// draw context composes its transforms this way. out may alias a or b.
inline void Matrix3x4Multiply(RowMatrix34& out, const RowMatrix34& a, const RowMatrix34& b) {
  float result[3][4];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      result[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    result[i][3] += a[i][3];
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) out[i][j] = result[i][j];
  }
}

}  // namespace tsr
