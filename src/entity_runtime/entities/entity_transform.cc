/*
 * Builds transform records from matrices by sorting the axes into three cases. Orthonormal axes
 * get scale 1, orthogonal axes of nearly equal length get the third axis's length, and all others
 * get a scale and a bound from the matrix's scale statistics. The matrix is stored unchanged in
 * each case, so the scale only describes what the axes already carry. Composition and comparison
 * are passed on to the inline versions in transform_ops.
 */
#include "entity_runtime/entities/entity_transform.h"

#include <cfloat>
#include <cmath>

#include "entity_runtime/entities/entity_transform_ops.h"

namespace tsr {
namespace {

constexpr float kUnitTolerance = 0.002f;
constexpr float kOrthogonalTolerance = 0.001f;

// The scale of the third axis, snapped to 1 when it is within the tolerance.
float ThirdAxisScale(const Matrix34& matrix) {
  const float length = VectorLength(matrix.axes.forward);
  return std::fabs(length - 1.0f) < kUnitTolerance ? 1.0f : length;
}

bool IsOrthonormal(const Matrix33& m) {
  return std::fabs(Dot(m.right, m.forward)) < kOrthogonalTolerance &&
         std::fabs(LengthSq(m.forward) - 1.0f) < kUnitTolerance &&
         std::fabs(Dot(m.up, m.right)) < kOrthogonalTolerance &&
         std::fabs(Dot(m.up, m.forward)) < kOrthogonalTolerance &&
         std::fabs(LengthSq(m.right) - 1.0f) < kUnitTolerance &&
         std::fabs(LengthSq(m.up) - 1.0f) < kUnitTolerance;
}

}  // namespace

float VectorLength(const Vector3& v) {
  const float length_sq = LengthSq(v);
  if (!(length_sq > FLT_MIN)) return 0.0f;
  if (length_sq > FLT_MAX) return length_sq;
  // A value times its inverse square root is its square root: 25 * 0.2 = 5. The checks above keep
  // zero, NaN and infinity out of this product.
  return length_sq * FastInvSqrt(length_sq);
}

EntityTransform EntityTransform::Identity() {
  EntityTransform t;
  t.matrix.SetIdentity();
  t.scale = 1.0f;
  t.second_scale = -1.0f;
  return t;
}

EntityTransform EntityTransform::Multiply(const EntityTransform& a, const EntityTransform& b) {
  return transform_ops::Multiply(a, b);
}

bool EntityTransform::AssignIfChanged(EntityTransform& target, const EntityTransform& source) {
  return transform_ops::AssignIfChanged(target, source);
}

EntityTransform EntityTransform::FromMatrix(const Matrix34& matrix, bool take_scale_from_axis) {
  if (!take_scale_from_axis) return FromMatrixChecked(matrix);
  EntityTransform t;
  t.matrix = matrix;
  t.scale = ThirdAxisScale(matrix);
  t.second_scale = -1.0f;
  return t;
}

EntityTransform EntityTransform::FromMatrixChecked(const Matrix34& matrix, bool* orthonormal) {
  EntityTransform t;
  t.matrix = matrix;
  const bool unit = IsOrthonormal(matrix.axes);
  if (orthonormal != nullptr) *orthonormal = unit;
  if (unit) {
    t.scale = 1.0f;
    t.second_scale = -1.0f;
    return t;
  }
  Vector3 lengths_sq{};
  // The differences are absolute, so the test tightens as the scale grows: axes of length 10 and
  // 10.0005 differ by about 0.01 when squared and fail it.
  if (matrix.IsOrthogonal(&lengths_sq) &&
      std::fabs(lengths_sq.x - lengths_sq.y) <= kUnitTolerance &&
      std::fabs(lengths_sq.x - lengths_sq.z) <= kUnitTolerance) {
    // Snapping matters here: axes of length 1.0015 square to about 1.003 and fail the orthonormal
    // test, yet their length is within 0.002 of 1, so the scale becomes exactly 1.
    t.scale = ThirdAxisScale(matrix);
    t.second_scale = -1.0f;
    return t;
  }
  float mean = 0.0f;
  float bound = 0.0f;
  matrix.axes.GetScaleStats(mean, bound);
  t.scale = std::sqrt(mean);
  // A root is never negative, and that sign is what marks the record as not uniformly scaled for
  // IsScaled and Multiply.
  t.second_scale = std::sqrt(bound);
  return t;
}

}  // namespace tsr
