/*
 * Converts matrices and angles to quaternions and quaternions to rotation vectors, and rotates,
 * interpolates and randomly draws rotations. The conventions agree: turning v with the quaternion
 * that FromMatrix33 makes equals v times the matrix as a row vector. The math expects unit
 * quaternions and orthonormal matrices. Random also advances the engine's shared random state.
 */
#include <algorithm>
#include <cmath>

#include "system/math/math_types.h"

namespace tsr {
namespace {

float Element(const Matrix33& m, int r, int c) {
  const Vector3& row = m.Row(r);
  return c == 0 ? row.x : c == 1 ? row.y : row.z;
}

float Dot4(const Quaternion& a, const Quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quaternion Blend(const Quaternion& a, float wa, const Quaternion& b, float wb) {
  return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

}  // namespace

void Quaternion::ToMatrix34(Matrix34& out, const Vector3& position) const {
  ToMatrix33(out.axes);
  out.position = position;
}

void Quaternion::FromMatrix33(const Matrix33& m) {
  const float trace = m.right.x + m.up.y + m.forward.z;
  if (trace > 0.0f) {
    // For a rotation, trace + 1 is 4w^2, so this branch has w above 0.5 and a divisor well away
    // from zero. The identity has trace 3, giving s = 0.25 and w = 1.
    const float s = 0.5f / std::sqrt(trace + 1.0f);
    w = s * (trace + 1.0f);
    x = (m.up.z - m.forward.y) * s;
    y = (m.forward.x - m.right.z) * s;
    z = (m.right.y - m.up.x) * s;
    return;
  }
  // The largest diagonal element keeps the square root away from zero.
  int i = m.right.x < m.up.y ? 1 : 0;
  if (m.forward.z > Element(m, i, i)) i = 2;
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  // Four times the square of component i. Diagonal (1, -1, -1) gives i = 0, h = 4 and s = 0.25,
  // hence x = 1 and w = 0: a half turn about X.
  const float h = Element(m, i, i) - (Element(m, k, k) + Element(m, j, j)) + 1.0f;
  const float s = 0.5f / std::sqrt(h);
  float q[3];
  q[i] = s * h;
  q[j] = (Element(m, i, j) + Element(m, j, i)) * s;
  q[k] = (Element(m, i, k) + Element(m, k, i)) * s;
  w = (Element(m, j, k) - Element(m, k, j)) * s;
  x = q[0];
  y = q[1];
  z = q[2];
}

// Angles are in radians; through RotateVector the result turns about X by v.x, then Y by v.y, then
// Z by v.z.
void Quaternion::FromAngles(const Vector3& v) {
  const float sx = std::sin(v.x * 0.5f), cx = std::cos(v.x * 0.5f);
  const float sy = std::sin(v.y * 0.5f), cy = std::cos(v.y * 0.5f);
  const float sz = std::sin(v.z * 0.5f), cz = std::cos(v.z * 0.5f);
  x = sx * cy * cz - cx * sy * sz;
  y = cx * sy * cz + sx * cy * sz;
  z = cx * cy * sz - sx * sy * cz;
  w = cx * cy * cz + sx * sy * sz;
}

void Quaternion::RotateVector(const Vector3& v, Vector3& out) const {
  const float xx = x * x, yy = y * y, zz = z * z;
  const float xy = x * y, xz = x * z, yz = y * z;
  const float wx = w * x, wy = w * y, wz = w * z;
  // Built in a temporary because out may be v.
  const Vector3 rotated = {
      v.x * (1.0f - 2.0f * yy - 2.0f * zz) + v.y * 2.0f * (xy - wz) + v.z * 2.0f * (xz + wy),
      v.x * 2.0f * (xy + wz) + v.y * (1.0f - 2.0f * xx - 2.0f * zz) + v.z * 2.0f * (yz - wx),
      v.x * 2.0f * (xz - wy) + v.y * 2.0f * (yz + wx) + v.z * (1.0f - 2.0f * xx - 2.0f * yy)};
  const float norm_sq = xx + yy + zz + w * w;
  out = {rotated.x / norm_sq, rotated.y / norm_sq, rotated.z / norm_sq};
}

void Quaternion::ToRotationVector(Vector3& out) const {
  const float c = std::min(1.0f, std::max(-1.0f, w));
  // Runs from 0 to 2 pi, so a negative w gives more than half a turn.
  const float angle = 2.0f * std::acos(c);
  float s = std::sqrt(1.0f - c * c);
  // A unit quaternion with w at 1 or -1 has no axis; dividing by 1 yields a zero vector instead of
  // NaN.
  if (s == 0.0f) s = 1.0f;
  out = {x / s * angle, y / s * angle, z / s * angle};
}

void Quaternion::Slerp(const Quaternion& q0, Quaternion& out, const Quaternion& q1, float t) {
  // Written as a negation so that a NaN t returns q0.
  if (!(t > 0.0f)) {
    out = q0;
    return;
  }
  if (t >= 1.0f) {
    out = q1;
    return;
  }
  Quaternion to = q1;
  float d = Dot4(q0, q1);
  if (!(d >= 0.0f)) {
    // The shorter of the two arcs.
    to = {-q1.x, -q1.y, -q1.z, -q1.w};
    d = -d;
  }
  // Near-parallel inputs would divide by a tiny sine, so they are blended linearly. The blend is
  // not renormalized: at d = 0.999 and t = 0.5 its length is about 0.99975.
  if (d >= 0.999f) {
    out = Blend(q0, 1.0f - t, to, t);
    return;
  }
  const float theta = std::acos(d);
  const float sin_theta = std::sin(theta);
  out = Blend(q0, std::sin((1.0f - t) * theta) / sin_theta, to, std::sin(t * theta) / sin_theta);
}

void Quaternion::Random() {
  const float r1 = static_cast<float>(EngineRandomNext());
  const float r2 = static_cast<float>(EngineRandomNext());
  const float r3 = static_cast<float>(EngineRandomNext());
  // Draws run from 0 to 32767, so u spans about 0 to 1 and both angles about 0 to 2 pi. As a^2 +
  // b^2 = 1, the result has unit length.
  const float u = r1 * 3.0518509e-05f;
  const float theta1 = r2 * 0.00019175345f;
  const float theta2 = r3 * 0.00019175345f;
  const float a = std::sqrt(1.0f - u);
  const float b = std::sqrt(u);
  x = std::sin(theta1) * a;
  y = std::cos(theta1) * a;
  z = std::sin(theta2) * b;
  w = std::cos(theta2) * b;
}

}  // namespace tsr
