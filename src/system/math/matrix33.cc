#include <algorithm>
#include <cmath>

#include "system/math/math_types.h"

namespace tsr {
namespace {

float Clamp1(float v) {
  return std::min(1.0f, std::max(-1.0f, v));
}

Vector3 NormalizedOrSmall(const Vector3& v) {
  Vector3 out;
  Vector3::Normalized(v, out);
  return out;
}

// v made orthogonal to the X, Y or Z axis direction: the axis minus its
// projection on v, scaled by |v|^2 so that no division is needed.
Vector3 XAxisOrthogonalTo(const Vector3& v) {
  return {v.y * v.y + v.z * v.z, -v.x * v.y, -v.x * v.z};
}
Vector3 YAxisOrthogonalTo(const Vector3& v) {
  return {-v.x * v.y, v.x * v.x + v.z * v.z, -v.y * v.z};
}
Vector3 ZAxisOrthogonalTo(const Vector3& v) {
  return {-v.x * v.z, -v.y * v.z, v.x * v.x + v.y * v.y};
}

// The columns of a matrix as Vector3s, indexed by row.
struct Columns {
  Vector3 c[3];
};

float At(const Vector3& v, int i) {
  return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

Vector3 Select(bool take, const Vector3& a, const Vector3& b) {
  return {take ? a.x : b.x, take ? a.y : b.y, take ? a.z : b.z};
}

// One step of Gauss-Jordan elimination on columns: the column holding the
// largest element of row j (the first on ties) is swapped into place, scaled
// to a unit pivot and eliminated from the other columns. Written with
// selects, as the pivot choice on mixed data defeats branch prediction.
template <int j>
void EliminateStep(Columns& a, Columns& inv) {
  int pivot = j;
  float largest = std::fabs(At(a.c[j], j));
  for (int c = j + 1; c < 3; ++c) {
    const float candidate = std::fabs(At(a.c[c], j));
    pivot = candidate > largest ? c : pivot;
    largest = candidate > largest ? candidate : largest;
  }
  const Vector3 a_j = a.c[j];
  const Vector3 inv_j = inv.c[j];
  for (int c = j + 1; c < 3; ++c) {
    a.c[j] = Select(pivot == c, a.c[c], a.c[j]);
    inv.c[j] = Select(pivot == c, inv.c[c], inv.c[j]);
    a.c[c] = Select(pivot == c, a_j, a.c[c]);
    inv.c[c] = Select(pivot == c, inv_j, inv.c[c]);
  }
  const float p = At(a.c[j], j);
  if (p == 0.0f) return;
  const float scale = 1.0f / p;
  a.c[j] = a.c[j] * scale;
  inv.c[j] = inv.c[j] * scale;
  for (int c = 0; c < 3; ++c) {
    if (c == j) continue;
    const float f = At(a.c[c], j);
    a.c[c] = a.c[c] - a.c[j] * f;
    inv.c[c] = inv.c[c] - inv.c[j] * f;
  }
}

}  // namespace

void Matrix33::SetIdentity() {
  SetDiagonal(1.0f, 1.0f, 1.0f);
}

void Matrix33::Scale(float s) {
  right = right * s;
  up = up * s;
  forward = forward * s;
}

void Matrix33::ScaledCopy(const Matrix33& src, float s, Matrix33& out) {
  out = src;
  out.Scale(s);
}

float Matrix33::GetMeanScaleSq() const {
  const float sum = LengthSq(right) + LengthSq(up) + LengthSq(forward);
  return static_cast<float>(sum * (1.0 / 3.0));
}

void Matrix33::GetScaleStats(float& mean, float& bound) const {
  mean = (LengthSq(right) + LengthSq(forward) + LengthSq(up)) * 0.33333334f;
  bound = GetScaleBoundSq();
}

float Matrix33::GetScaleBoundSq() const {
  const float longest = std::max({LengthSq(right), LengthSq(up), LengthSq(forward)});
  const float skew = std::max(
      {std::fabs(Dot(right, up)), std::fabs(Dot(right, forward)), std::fabs(Dot(up, forward))});
  return longest + 2.0f * skew;
}

void Matrix33::SetUniformScale(float s) {
  const float mean = GetMeanScaleSq();
  if (!(mean > 0.0f)) {
    Scale(s);
    return;
  }
  const float k = FastInvSqrt(mean);
  if (!(k > 0.0f)) {
    // An infinite mean leaves nothing to keep of the axes.
    SetDiagonal(s, s, s);
    return;
  }
  Scale(k * s);
}

float Matrix33::GetYaw() const {
  return std::atan2(forward.x, forward.z);
}

float Matrix33::GetPitch() const {
  const float up_length = up.Length();
  const float sine = up_length != 0.0f ? forward.y / up_length : forward.y;
  return std::asin(Clamp1(sine));
}

float Matrix33::GetRoll() const {
  return std::atan2(-right.y, up.y);
}

Vector3 Matrix33::ToYawPitchRoll() const {
  return {GetYaw(), GetPitch(), GetRoll()};
}

void Matrix33::FromAngles(float yaw, float pitch, float roll) {
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  const float sr = std::sin(roll), cr = std::cos(roll);
  right = {sr * sp * sy + cr * cy, -sr * cp, sr * sp * cy - cr * sy};
  up = {sr * cy - cr * sp * sy, cr * cp, -sr * sy - cr * sp * cy};
  forward = {cp * sy, sp, cp * cy};
}

void Matrix33::FromAnglesScaled(float yaw, float pitch, float roll, float s) {
  if (yaw == 0.0f && pitch == 0.0f && roll == 0.0f) {
    SetDiagonal(s, s, s);
    return;
  }
  FromAngles(yaw, pitch, roll);
  Scale(s);
}

void Matrix33::FromDirectionAndUp(const Vector3& dir, const Vector3& up_hint) {
  const Vector3 f = NormalizedOrSmall(dir);
  const Vector3 u = NormalizedOrSmall(up_hint - f * Dot(up_hint, f));
  right = Cross(u, f);
  up = u;
  forward = f;
}

void Matrix33::FromForwardAndRight(const Vector3& dir, const Vector3& side) {
  const Vector3 f = NormalizedOrSmall(dir);
  const Vector3 r = NormalizedOrSmall(side - f * Dot(side, f));
  right = r;
  up = Cross(f, r);
  forward = f;
}

void Matrix33::FromForwardVector(const Vector3& f) {
  if (std::fabs(f.y) >= std::fabs(f.x)) {
    right = NormalizedOrSmall(XAxisOrthogonalTo(f));
    up = NormalizedOrSmall(Cross(f, right));
  } else {
    up = NormalizedOrSmall(YAxisOrthogonalTo(f));
    right = Cross(up, f);
  }
  forward = f;
}

void Matrix33::FromUpVector(const Vector3& u) {
  if (std::fabs(u.x) > std::fabs(u.z)) {
    forward = NormalizedOrSmall(ZAxisOrthogonalTo(u));
    right = Cross(u, forward);
  } else {
    right = NormalizedOrSmall(XAxisOrthogonalTo(u));
    forward = Cross(right, u);
  }
  up = u;
}

// Gauss-Jordan elimination on columns with partial pivoting; the same column
// operations turn the identity into the inverse. A zero pivot skips its step,
// leaving a result that is not an inverse.
void math_internal::GeneralInverse(const Matrix33& src, Matrix33& out) {
  Columns a = {{{src.right.x, src.up.x, src.forward.x},
                {src.right.y, src.up.y, src.forward.y},
                {src.right.z, src.up.z, src.forward.z}}};
  Columns inv = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EliminateStep<0>(a, inv);
  EliminateStep<1>(a, inv);
  EliminateStep<2>(a, inv);
  out.right = {inv.c[0].x, inv.c[1].x, inv.c[2].x};
  out.up = {inv.c[0].y, inv.c[1].y, inv.c[2].y};
  out.forward = {inv.c[0].z, inv.c[1].z, inv.c[2].z};
}

}  // namespace tsr
