/*
 * Computes axis-aligned boxes that enclose a transformed box, without visiting its eight corners.
 * Each output axis starts at the translation and adds, per input axis, the smaller product to the
 * low end and the larger to the high end. The two matrix layouts differ only in where coefficients
 * and translation are read.
 */
#include <algorithm>

#include "system/math/math_types.h"

namespace tsr {
namespace {

float Component(const Vector3& v, int i) {
  return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

void SetComponent(Vector3& v, int i, float value) {
  (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
}

}  // namespace

void Aabb::Transform(const Matrix34& m, const Aabb& box, Aabb& out) {
  Aabb result;  // out may alias box
  for (int i = 0; i < 3; ++i) {
    float lo = Component(m.position, i);
    float hi = lo;
    for (int j = 0; j < 3; ++j) {
      // Points are row vectors, so output component i takes component i of every axis row.
      const float coefficient = Component(m.axes.Row(j), i);
      const float a = coefficient * Component(box.min, j);
      const float b = coefficient * Component(box.max, j);
      // A negative coefficient swaps the ends: -2 over [1, 3] gives -2 and -6, so lo gains -6 and
      // hi -2.
      lo += std::min(a, b);
      hi += std::max(a, b);
    }
    SetComponent(result.min, i, lo);
    SetComponent(result.max, i, hi);
  }
  out = result;
}

void Aabb::UnionTransformed(const Matrix34& m, const Aabb& box) {
  Aabb moved;
  Transform(m, box, moved);
  min = {std::min(min.x, moved.min.x), std::min(min.y, moved.min.y), std::min(min.z, moved.min.z)};
  max = {std::max(max.x, moved.max.x), std::max(max.y, moved.max.y), std::max(max.z, moved.max.z)};
}

void Aabb::TransformByRowMatrix(const RowMatrix34& m, const Aabb& box, Aabb& out) {
  Aabb result;
  for (int i = 0; i < 3; ++i) {
    // Here the translation is the fourth column, and row i holds all coefficients of output i.
    float lo = m[i][3];
    float hi = lo;
    for (int j = 0; j < 3; ++j) {
      const float a = m[i][j] * Component(box.min, j);
      const float b = m[i][j] * Component(box.max, j);
      lo += std::min(a, b);
      hi += std::max(a, b);
    }
    SetComponent(result.min, i, lo);
    SetComponent(result.max, i, hi);
  }
  out = result;
}

}  // namespace tsr
