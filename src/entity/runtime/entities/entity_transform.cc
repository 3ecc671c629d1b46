#include "entity/runtime/entities/entity_transform.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The record as fourteen floats: the twelve of the matrix, then the scales.
constexpr int kRecordFloats = 14;
static_assert(sizeof(EntityTransform) == kRecordFloats * sizeof(float));

#if defined(__SSE2__)
// Four floats of the record from float `index` on (index + 4 <= 14).
__m128 LoadFloats(const EntityTransform& t, int index) {
  __m128 v;
  std::memcpy(&v, reinterpret_cast<const char*>(&t) + index * sizeof(float), sizeof(v));
  return v;
}

// The update pass composes every dirty entity's transform: the rows of b in
// a's frame, four lanes at a time (the scales are left to the caller). Each lane adds the three
// products in the scalar order (right, up, forward, then the origin), so the result is the same to
// the bit as Matrix34::Multiply.
void MultiplyMatrices(EntityTransform& out, const EntityTransform& a, const EntityTransform& b) {
  const __m128 right = LoadFloats(a, 0);
  const __m128 up = LoadFloats(a, 3);
  const __m128 forward = LoadFloats(a, 6);
  const __m128 origin = LoadFloats(a, 9);
  const float* rows = &b.matrix.axes.right.x;
  __m128 result[4];
  for (int row = 0; row < 4; ++row) {
    const float* v = rows + row * 3;
    __m128 sum = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(right, _mm_set1_ps(v[0])), _mm_mul_ps(up, _mm_set1_ps(v[1]))),
        _mm_mul_ps(forward, _mm_set1_ps(v[2])));
    result[row] = row == 3 ? _mm_add_ps(sum, origin) : sum;
  }
  // Four lanes per row of three, in ascending order: each store's fourth lane
  // is overwritten by the next row, the last one's by the scale, which the
  // caller writes afterwards.
  char* record = reinterpret_cast<char*>(&out);
  for (int row = 0; row < 4; ++row) {
    std::memcpy(record + row * 3 * sizeof(float), &result[row], sizeof(__m128));
  }
}

// Exact float equality of all fourteen values (so NaN differs from itself and
// -0 equals +0), in four compares.
bool SameRecord(const EntityTransform& x, const EntityTransform& y) {
  const __m128 eq = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(LoadFloats(x, 0), LoadFloats(y, 0)),
                                          _mm_cmpeq_ps(LoadFloats(x, 4), LoadFloats(y, 4))),
                               _mm_and_ps(_mm_cmpeq_ps(LoadFloats(x, 8), LoadFloats(y, 8)),
                                          _mm_cmpeq_ps(LoadFloats(x, 10), LoadFloats(y, 10))));
  return _mm_movemask_ps(eq) == 0xF;
}
#else
void MultiplyMatrices(EntityTransform& out, const EntityTransform& a, const EntityTransform& b) {
  Matrix34::Multiply(out.matrix, a.matrix, b.matrix);
}

bool SameRecord(const EntityTransform& x, const EntityTransform& y) {
  const float* a = &x.matrix.axes.right.x;
  const float* b = &y.matrix.axes.right.x;
  bool same = true;
  for (int i = 0; i < 12; ++i) same = same && a[i] == b[i];
  return same && x.scale == y.scale && x.second_scale == y.second_scale;
}
#endif

}  // namespace

float VectorLength(const Vector3& v) {
  const float length_sq = LengthSq(v);
  if (!(length_sq > FLT_MIN)) return 0.0f;
  if (length_sq > FLT_MAX) return length_sq;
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
  EntityTransform out;
  MultiplyMatrices(out, a, b);
  out.scale = a.scale * b.scale;
  // The bound of the left operand's axes, as the engine has always taken it.
  out.second_scale = (a.second_scale < 0.0f && b.second_scale < 0.0f)
                         ? -1.0f
                         : std::sqrt(a.matrix.GetScaleBoundSq());
  return out;
}

bool EntityTransform::AssignIfChanged(EntityTransform& target, const EntityTransform& source) {
  if (SameRecord(target, source)) return true;
  target = source;
  return false;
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
  if (matrix.IsOrthogonal(&lengths_sq) &&
      std::fabs(lengths_sq.x - lengths_sq.y) <= kUnitTolerance &&
      std::fabs(lengths_sq.x - lengths_sq.z) <= kUnitTolerance) {
    t.scale = ThirdAxisScale(matrix);
    t.second_scale = -1.0f;
    return t;
  }
  float mean = 0.0f;
  float bound = 0.0f;
  matrix.axes.GetScaleStats(mean, bound);
  t.scale = std::sqrt(mean);
  t.second_scale = std::sqrt(bound);
  return t;
}

}  // namespace tsr
