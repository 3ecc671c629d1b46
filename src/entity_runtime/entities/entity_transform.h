#pragma once
// EntityTransform: the record of every entity transform, world or local. The
// axes carry the uniform scale; the second scale bounds the axis lengths when
// the axes are not uniformly scaled (-1 when they are).

#include "system/math/math_types.h"

namespace tsr {

struct EntityTransform {
  Matrix34 matrix;
  float scale;
  float second_scale;

  // Identity axes, origin 0, scale 1, no second scale.
  static EntityTransform Identity();
  // b expressed in a's frame; the scale multiplies, the second scale is a's bound
  // when either operand uses one.
  static EntityTransform Multiply(const EntityTransform& a, const EntityTransform& b);
  // True (and nothing written) when the matrix and both scales already equal the
  // source exactly; otherwise the record is copied and the answer is false.
  static bool AssignIfChanged(EntityTransform& target, const EntityTransform& source);
  // With take_scale_from_axis the length of the third axis is the scale;
  // otherwise as FromMatrixChecked.
  static EntityTransform FromMatrix(const Matrix34& matrix, bool take_scale_from_axis);
  // The record of `matrix`; `orthonormal`, when given, tells whether the axes
  // were orthonormal within the engine's tolerances.
  static EntityTransform FromMatrixChecked(const Matrix34& matrix, bool* orthonormal = nullptr);

  // The world transform of a scaled entity is not orthonormal.
  bool IsScaled() const { return scale != 1.0f || second_scale >= 0.0f; }
  const Vector3& Origin() const { return matrix.position; }
};

// 0 for a small vector, the squared length itself when it overflows.
float VectorLength(const Vector3& v);

}  // namespace tsr
