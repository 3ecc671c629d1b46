#include <algorithm>
#include <cmath>

#include "system/math_types.h"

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

// A column of the matrix being reduced and the same column of the matrix
// being built, rows in lanes 0 to 2 (lane 3 stays 0). Each lane does exactly
// the float operations of a scalar elimination.
struct Column {
  __m128 a;
  __m128 inv;
};

template <int i>
__m128 Broadcast(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}

__m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

__m128 Select(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

Column Select(__m128 mask, const Column& a, const Column& b) {
  return {Select(mask, a.a, b.a), Select(mask, a.inv, b.inv)};
}

// Removes column `pivot`'s multiple from `c` so that its row j becomes 0.
template <int j>
void Eliminate(const Column& pivot, Column& c) {
  const __m128 f = Broadcast<j>(c.a);
  c.a = _mm_sub_ps(c.a, _mm_mul_ps(pivot.a, f));
  c.inv = _mm_sub_ps(c.inv, _mm_mul_ps(pivot.inv, f));
}

// One step of Gauss-Jordan elimination on columns: the column holding the
// largest element of row j (the first on ties) is swapped into place, scaled
// to a unit pivot and eliminated from the other columns. Written with
// selects, as the pivot choice on mixed data defeats branch prediction.
template <int j>
void EliminateStep(Column (&c)[3]) {
  __m128 largest = Abs(Broadcast<j>(c[j].a));
  __m128 take[3] = {};
  for (int k = j + 1; k < 3; ++k) {
    const __m128 candidate = Abs(Broadcast<j>(c[k].a));
    take[k] = _mm_cmpgt_ps(candidate, largest);
    largest = Select(take[k], candidate, largest);
  }
  if (j == 0) take[1] = _mm_andnot_ps(take[2], take[1]);  // a later, larger one wins
  const Column old_j = c[j];
  for (int k = j + 1; k < 3; ++k) {
    c[j] = Select(take[k], c[k], c[j]);
    c[k] = Select(take[k], old_j, c[k]);
  }
  const __m128 p = Broadcast<j>(c[j].a);
  if (_mm_cvtss_f32(p) == 0.0f) return;
  const __m128 scale = _mm_div_ps(_mm_set1_ps(1.0f), p);
  c[j].a = _mm_mul_ps(c[j].a, scale);
  c[j].inv = _mm_mul_ps(c[j].inv, scale);
  for (int k = 0; k < 3; ++k) {
    if (k != j) Eliminate<j>(c[j], c[k]);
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
  Column c[3] = {
      {_mm_setr_ps(src.right.x, src.up.x, src.forward.x, 0.0f), _mm_setr_ps(1, 0, 0, 0)},
      {_mm_setr_ps(src.right.y, src.up.y, src.forward.y, 0.0f), _mm_setr_ps(0, 1, 0, 0)},
      {_mm_setr_ps(src.right.z, src.up.z, src.forward.z, 0.0f), _mm_setr_ps(0, 0, 1, 0)},
  };
  EliminateStep<0>(c);
  EliminateStep<1>(c);
  EliminateStep<2>(c);
  alignas(16) float columns[3][4];
  for (int k = 0; k < 3; ++k) _mm_store_ps(columns[k], c[k].inv);
  out.right = {columns[0][0], columns[1][0], columns[2][0]};
  out.up = {columns[0][1], columns[1][1], columns[2][1]};
  out.forward = {columns[0][2], columns[1][2], columns[2][2]};
}

}  // namespace tsr
