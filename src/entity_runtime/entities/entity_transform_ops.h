#pragma once
// The composition and exact comparison of transform records, inline for the
// update passes that run them once per dirty entity.

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "entity_runtime/entities/entity_transform.h"

namespace tsr::transform_ops {

// The record as fourteen floats: the twelve of the matrix, then the scales.
constexpr int kRecordFloats = 14;
static_assert(sizeof(EntityTransform) == kRecordFloats * sizeof(float));

#if defined(__SSE2__)
// Four floats of the record from float `index` on (index + 4 <= 14).
inline __m128 LoadFloats(const EntityTransform& t, int index) {
  __m128 v;
  std::memcpy(&v, reinterpret_cast<const char*>(&t) + index * sizeof(float), sizeof(v));
  return v;
}

// The update pass composes every dirty entity's transform: the rows of b in
// a's frame, four lanes at a time (the scales are left to the caller). Each lane adds the three
// products in the scalar order (right, up, forward, then the origin), so the result is the same to
// the bit as Matrix34::Multiply.
inline void MultiplyMatrices(EntityTransform& out, const EntityTransform& a,
                             const EntityTransform& b) {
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
inline bool SameRecord(const EntityTransform& x, const EntityTransform& y) {
  const __m128 eq = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(LoadFloats(x, 0), LoadFloats(y, 0)),
                                          _mm_cmpeq_ps(LoadFloats(x, 4), LoadFloats(y, 4))),
                               _mm_and_ps(_mm_cmpeq_ps(LoadFloats(x, 8), LoadFloats(y, 8)),
                                          _mm_cmpeq_ps(LoadFloats(x, 10), LoadFloats(y, 10))));
  return _mm_movemask_ps(eq) == 0xF;
}
#else
inline void MultiplyMatrices(EntityTransform& out, const EntityTransform& a,
                             const EntityTransform& b) {
  Matrix34::Multiply(out.matrix, a.matrix, b.matrix);
}

inline bool SameRecord(const EntityTransform& x, const EntityTransform& y) {
  const float* a = &x.matrix.axes.right.x;
  const float* b = &y.matrix.axes.right.x;
  bool same = true;
  for (int i = 0; i < 12; ++i) same = same && a[i] == b[i];
  return same && x.scale == y.scale && x.second_scale == y.second_scale;
}
#endif

// b expressed in a's frame (EntityTransform::Multiply).
inline EntityTransform Multiply(const EntityTransform& a, const EntityTransform& b) {
  EntityTransform out;
  MultiplyMatrices(out, a, b);
  out.scale = a.scale * b.scale;
  // The bound of the left operand's axes, as the engine has always taken it.
  out.second_scale = (a.second_scale < 0.0f && b.second_scale < 0.0f)
                         ? -1.0f
                         : std::sqrt(a.matrix.GetScaleBoundSq());
  return out;
}

// EntityTransform::AssignIfChanged.
inline bool AssignIfChanged(EntityTransform& target, const EntityTransform& source) {
  if (SameRecord(target, source)) return true;
  target = source;
  return false;
}

}  // namespace tsr::transform_ops
