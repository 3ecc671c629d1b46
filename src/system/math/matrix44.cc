/*
 * Multiplies 4x4 matrices and fills in projections, all for row vectors (v * M). Each projection
 * setter clears this matrix, writes its few nonzero elements and copies the whole to out, so both
 * hold the result. The plain variants map near to depth 0 and far to 1; the Alt ones and the
 * reversed flag swap the two.
 */
#include <cmath>

#include "system/math/math_types.h"

namespace tsr {
namespace {

void SetZero(Matrix44& m) {
  for (float& e : m.m) e = 0.0f;
}

void SetPerspectiveScales(Matrix44& m, float sx, float sy, float ox, float oy) {
  SetZero(m);
  m.At(0, 0) = sx;
  m.At(1, 1) = sy;
  m.At(2, 0) = ox;
  m.At(2, 1) = oy;
  // Copies z into w, so the later division by w shrinks x and y with distance and turns ox and oy
  // into constant shifts.
  m.At(2, 3) = 1.0f;
}

}  // namespace

// For row vectors a is applied first and b second, the opposite of Matrix34::Multiply.
void Matrix44::Multiply(const Matrix44& a, const Matrix44& b, Matrix44& out) {
  Matrix44 result;  // out may alias a or b
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      result.At(r, c) = a.At(r, 0) * b.At(0, c) + a.At(r, 1) * b.At(1, c) +
                        a.At(r, 2) * b.At(2, c) + a.At(r, 3) * b.At(3, c);
    }
  }
  out = result;
}

Matrix44& Matrix44::MultiplyInto(const Matrix44& a, Matrix44& out, const Matrix44& b) {
  Multiply(a, b, out);
  return out;
}

void Matrix44::TransformVector4(const Vector4& v, Vector4& out) const {
  float result[4];
  for (int c = 0; c < 4; ++c) {
    result[c] = v.x * At(0, c) + v.y * At(1, c) + v.z * At(2, c) + v.w * At(3, c);
  }
  out = {result[0], result[1], result[2], result[3]};
}

void Matrix44::SetOrthographic(float width, float height, float near, float far, Matrix44& out) {
  SetZero(*this);
  At(0, 0) = 2.0f / width;
  At(1, 1) = 2.0f / height;
  At(2, 2) = 1.0f / (far - near);
  At(3, 2) = -near / (far - near);
  At(3, 3) = 1.0f;
  out = *this;
}

void Matrix44::SetOrthographicAlt(float width, float height, float near, float far, Matrix44& out) {
  SetZero(*this);
  At(0, 0) = 2.0f / width;
  At(1, 1) = 2.0f / height;
  At(2, 2) = -1.0f / (far - near);
  // With near 1 and far 5 the depth terms are -0.25 and 1.25: z = 1 gives 1 and z = 5 gives 0.
  At(3, 2) = far / (far - near);
  At(3, 3) = 1.0f;
  out = *this;
}

void Matrix44::SetPerspective(float fov_y, float aspect, float near, float far, bool reversed,
                              Matrix44& out) {
  const float t = std::tan(fov_y * 0.5f);
  SetPerspectiveScales(*this, 1.0f / t / aspect, 1.0f / t, 0.0f, 0.0f);
  const double n = near;
  const double f = far;
  // With near 1 and far 5, not reversed, the terms are 1.25 and -1.25, so z = 5 gives (6.25 -
  // 1.25) / 5 = 1 after the division by w. Near and far must differ.
  At(2, 2) = static_cast<float>(reversed ? n / (n - f) : f / (f - n));
  At(3, 2) = static_cast<float>(reversed ? -n * f / (n - f) : -n * f / (f - n));
  out = *this;
}

void Matrix44::SetPerspectiveTan(float sx, float sy, float near, float far, float ox, float oy,
                                 Matrix44& out) {
  SetPerspectiveScales(*this, sx, sy, ox, oy);
  At(2, 2) = far / (far - near);
  At(3, 2) = -near * far / (far - near);
  out = *this;
}

void Matrix44::SetPerspectiveTanAlt(float sx, float sy, float near, float far, float ox, float oy,
                                    Matrix44& out) {
  SetPerspectiveScales(*this, sx, sy, ox, oy);
  At(2, 2) = near / (near - far);
  At(3, 2) = -near * far / (near - far);
  out = *this;
}

}  // namespace tsr
