#pragma once
// The engine's small linear-algebra library on 32-bit floats.
//
// Vectors are rows: a local point p lands at
// p.x * right + p.y * up + p.z * forward + position, and 4x4 matrices are
// row-major and transform row vectors (v * M). Angles are radians.
// "Small" means a squared length not above the smallest normal float; such
// vectors are left as they are by normalisation instead of being divided by
// zero. Lengths and normalisations use FastInvSqrt, so they carry its error
// (about 1e-6 relative).

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tsr {

// A full turn in radians.
inline constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The smallest normal float, 2^-126: squared lengths not above it are small.
inline constexpr float kSmallLengthSq = 1.17549435e-38f;

// Approximately 1/sqrt(x): the processor's reciprocal-square-root estimate
// refined by one Newton step. 0 and infinity give NaN.
inline float FastInvSqrt(float x) {
  const float a = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
  return 0.5f * a * (3.0f - x * a * a);
}

struct Vector3;

struct Vector2 {
  float x;
  float y;

  void FromVector3(const Vector3& v);
};

struct Vector3 {
  float x;
  float y;
  float z;

  void Copy(const Vector3& src) {
    x = src.x;
    y = src.y;
    z = src.z;
  }
  // 0 for a small vector; infinity when the squared length overflows.
  float Length() const;
  static float Distance(const Vector3& a, const Vector3& b);
  void Normalize();
  // Normalises in place and returns the former length (0 for a small vector).
  float NormalizeSize();
  static void Normalized(const Vector3& v, Vector3& out);
  // A vector at right angles to `v`, not normalised: v crossed with the axis it is least
  // aligned with among X, then Y, then Z. Negations keep their signed zeros.
  static void Perpendicular(const Vector3& v, Vector3& out) {
    if (std::fabs(v.x) < 0.5f) {
      out = {0.0f, v.z, -v.y};
    } else if (std::fabs(v.z) >= 0.5f) {
      out = {-v.z, 0.0f, v.x};
    } else {
      out = {v.y, -v.x, 0.0f};
    }
  }
};

struct Vector4 {
  float x;
  float y;
  float z;
  float w;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator*(const Vector3& v, float s) {
  return {v.x * s, v.y * s, v.z * s};
}
inline float Dot(const Vector3& a, const Vector3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float LengthSq(const Vector3& v) {
  return Dot(v, v);
}
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The points p with Dot(normal, p) == distance.
struct Plane {
  Vector3 normal;
  float distance;
};

// Rows right (X), up (Y) and forward (Z).
struct Matrix33 {
  Vector3 right;
  Vector3 up;
  Vector3 forward;

  Vector3& Row(int i) { return i == 0 ? right : i == 1 ? up : forward; }
  const Vector3& Row(int i) const { return i == 0 ? right : i == 1 ? up : forward; }

  void SetIdentity();
  void SetDiagonal(float sx, float sy, float sz) {
    right = {sx, 0.0f, 0.0f};
    up = {0.0f, sy, 0.0f};
    forward = {0.0f, 0.0f, sz};
  }
  void Scale(float s);
  static void ScaledCopy(const Matrix33& src, float s, Matrix33& out);

  float GetMeanScaleSq() const;
  void GetScaleStats(float& mean, float& bound) const;
  float GetScaleBoundSq() const;
  // Rescales the axes so that their mean squared length becomes s^2.
  void SetUniformScale(float s);

  float GetYaw() const;
  float GetPitch() const;
  float GetRoll() const;
  // {yaw, pitch, roll}; the inverse of FromAngles for pitch in (-pi/2, pi/2).
  Vector3 ToYawPitchRoll() const;
  void FromAngles(float yaw, float pitch, float roll);
  void FromAnglesScaled(float yaw, float pitch, float roll, float s);

  void FromDirectionAndUp(const Vector3& dir, const Vector3& up_hint);
  void FromForwardAndRight(const Vector3& dir, const Vector3& side);
  // The given vector becomes that row as given; the other two are unit axes.
  void FromForwardVector(const Vector3& f);
  void FromUpVector(const Vector3& u);

  // out = b * a (row i of out is row i of b times a); out may alias a or b.
  static inline void Multiply(Matrix33& out, const Matrix33& a, const Matrix33& b);
  static inline void Invert(const Matrix33& src, Matrix33& out);
  // The inverse of axes that are pairwise orthogonal.
  static inline void InvertOrthogonal(const Matrix33& src, Matrix33& out);
};

// Axes followed by the position row.
struct Matrix34 {
  Matrix33 axes;
  Vector3 position;

  void SetIdentity();
  void FromPosition(const Vector3& p);
  bool IsIdentity() const;
  // On success `scales_sq`, when given, receives the squared lengths of the
  // three axes.
  bool IsOrthogonal(Vector3* scales_sq = nullptr) const;
  float GetScaleBoundSq() const { return axes.GetScaleBoundSq(); }
  void SetDirectionUp();
  // `d` becomes the right row as given; the position is kept.
  void FromDirection(const Vector3& d);
  static inline void Invert(const Matrix34& src, Matrix34& out);
  // b placed in the space of a: row i of out's axes is b's row i times a's
  // axes, out's position is b's position times a's axes plus a's position.
  // out may alias a or b.
  static void Multiply(Matrix34& out, const Matrix34& a, const Matrix34& b);
  void TransformPlane(const Plane& plane, Plane& out) const;
  // The rotation vector of b's rotation expressed in a's frame.
  static void GetRelativeRotationVector(const Matrix34& a, Vector3& out, const Matrix34& b);
};

struct Quaternion {
  float x;
  float y;
  float z;
  float w;

  // Taken as a unit quaternion; not normalised.
  void ToMatrix33(Matrix33& out) const;
  void ToMatrix34(Matrix34& out, const Vector3& position) const;
  void FromMatrix33(const Matrix33& m);
  // Rotations about X by v.x, then Y by v.y, then Z by v.z.
  void FromAngles(const Vector3& v);
  void RotateVector(const Vector3& v, Vector3& out) const;
  void ToRotationVector(Vector3& out) const;
  static void Slerp(const Quaternion& q0, Quaternion& out, const Quaternion& q1, float t);
  // Draws three values from the engine random state.
  void Random();
};

// Row-major: element (r, c) at index 4r + c.
struct Matrix44 {
  float m[16];

  float& At(int r, int c) { return m[4 * r + c]; }
  float At(int r, int c) const { return m[4 * r + c]; }

  // out = a * b; out may alias a or b.
  static void Multiply(const Matrix44& a, const Matrix44& b, Matrix44& out);
  static Matrix44& MultiplyInto(const Matrix44& a, Matrix44& out, const Matrix44& b);
  void TransformVector4(const Vector4& v, Vector4& out) const;

  // Each writes the matrix into this object and a copy into `out`.
  void SetOrthographic(float width, float height, float near, float far, Matrix44& out);
  void SetOrthographicAlt(float width, float height, float near, float far, Matrix44& out);
  void SetPerspective(float fov_y, float aspect, float near, float far, bool reversed,
                      Matrix44& out);
  void SetPerspectiveTan(float sx, float sy, float near, float far, float ox, float oy,
                         Matrix44& out);
  void SetPerspectiveTanAlt(float sx, float sy, float near, float far, float ox, float oy,
                            Matrix44& out);
};

// A row-major 3x4 matrix applied to column vectors.
using RowMatrix34 = float[3][4];

struct Aabb {
  Vector3 min;
  Vector3 max;

  static void Transform(const Matrix34& m, const Aabb& box, Aabb& out);
  void UnionTransformed(const Matrix34& m, const Aabb& box);
  static void TransformByRowMatrix(const RowMatrix34& m, const Aabb& box, Aabb& out);
};

// Inline: small enough that a call would cost as much as the work. The
// identity quaternion needs no test of its own: every product below is then an
// exact zero, so the result is the identity exactly.
inline void Quaternion::ToMatrix33(Matrix33& out) const {
  // Doubling first is exact, so 2(xy + zw) == x2 * y + z2 * w bit for bit.
  const float x2 = x + x, y2 = y + y, z2 = z + z;
  const float xx = x * x2, yy = y * y2, zz = z * z2;
  const float xy = x2 * y, xz = x2 * z, yz = y2 * z;
  const float xw = x2 * w, yw = y2 * w, zw = z2 * w;
  out.right = {1.0f - (yy + zz), xy + zw, xz - yw};
  out.up = {xy - zw, 1.0f - (xx + zz), yz + xw};
  out.forward = {xz + yw, yz - xw, 1.0f - (xx + yy)};
}

// The three reciprocals in one packed division; each lane is rounded as a
// division of its own would be.
inline void Matrix33::InvertOrthogonal(const Matrix33& src, Matrix33& out) {
  alignas(16) float s[4];
  _mm_store_ps(s, _mm_div_ps(_mm_set1_ps(1.0f), _mm_setr_ps(LengthSq(src.right), LengthSq(src.up),
                                                            LengthSq(src.forward), 1.0f)));
  const Matrix33 m = src;  // out may alias src
  out.right = {m.right.x * s[0], m.up.x * s[1], m.forward.x * s[2]};
  out.up = {m.right.y * s[0], m.up.y * s[1], m.forward.y * s[2]};
  out.forward = {m.right.z * s[0], m.up.z * s[1], m.forward.z * s[2]};
}

namespace math_internal {
// Gauss-Jordan elimination with partial pivoting, for axes that are not
// pairwise orthogonal.
void GeneralInverse(const Matrix33& src, Matrix33& out);

// |det| / (|row 0| |row 1| |row 2|), squared, above which the adjugate over
// the determinant is used instead of elimination. The ratio is at most 1 and
// bounds the condition number, so above it both give the same inverse within
// float rounding; below it (near-singular, singular, tiny, huge or NaN input,
// where the squares underflow or overflow) elimination keeps its own results.
inline constexpr float kAdjugateMinDetRatioSq = 1e-4f;

inline __m128 RotateLanes1(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
}
inline __m128 RotateLanes2(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
}

// Inverts the axes whose x, y and z components (lane i: row i) are given,
// writing the rows of the result; false when elimination must do it. All
// three rows at once in packed lanes, with the operations in the same order
// as the scalar formulas, so each lane is rounded as they would be. Rows count
// as pairwise orthogonal when M * transpose(M), their table of dot products,
// is diagonal within a relative tolerance. (Testing transpose(M) * M instead
// would pass matrices whose columns alone are orthogonal, a rotation followed
// by a non-uniform scale, whose inverse is not the scaled transpose.)
inline bool InvertLanes(__m128 x, __m128 y, __m128 z, __m128 rows[3]) {
  const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
  const __m128 x1 = RotateLanes1(x), y1 = RotateLanes1(y), z1 = RotateLanes1(z);
  const __m128 x2 = RotateLanes2(x), y2 = RotateLanes2(y), z2 = RotateLanes2(z);
  // Lane i: |row i . row i+1| below 1e-6 times both squared lengths. A NaN
  // fails the comparison.
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 o = _mm_andnot_ps(
      sign, _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x1), _mm_mul_ps(y, y1)), _mm_mul_ps(z, z1)));
  const __m128 t = _mm_mul_ps(_mm_set1_ps(1e-6f), d);
  const bool orthogonal =
      (_mm_movemask_ps(_mm_cmplt_ps(o, _mm_min_ps(t, RotateLanes1(t)))) & 7) == 7;
  // Lane i of cx, cy, cz: the cross product of rows i+1 and i+2, which is
  // column i of the inverse times the determinant.
  const __m128 cx = _mm_sub_ps(_mm_mul_ps(y1, z2), _mm_mul_ps(z1, y2));
  const __m128 cy = _mm_sub_ps(_mm_mul_ps(z1, x2), _mm_mul_ps(x1, z2));
  const __m128 cz = _mm_sub_ps(_mm_mul_ps(x1, y2), _mm_mul_ps(y1, x2));
  if (!orthogonal) {
    // In lane 0, kept in registers: the determinant (row 0 . its cross
    // product) and d0 * d1 * d2.
    const __m128 det =
        _mm_add_ss(_mm_add_ss(_mm_mul_ss(x, cx), _mm_mul_ss(y, cy)), _mm_mul_ss(z, cz));
    const __m128 bound = _mm_mul_ss(_mm_set_ss(kAdjugateMinDetRatioSq),
                                    _mm_mul_ss(_mm_mul_ss(d, RotateLanes1(d)), RotateLanes2(d)));
    if (!(_mm_movemask_ps(_mm_cmpgt_ss(_mm_mul_ss(det, det), bound)) & 1)) return false;
    const __m128 r =
        _mm_div_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(det, det, _MM_SHUFFLE(0, 0, 0, 0)));
    rows[0] = _mm_mul_ps(cx, r);
    rows[1] = _mm_mul_ps(cy, r);
    rows[2] = _mm_mul_ps(cz, r);
    return true;
  }
  // The transpose with each axis divided by its squared length.
  const __m128 s = _mm_div_ps(_mm_set1_ps(1.0f), d);
  rows[0] = _mm_mul_ps(x, s);
  rows[1] = _mm_mul_ps(y, s);
  rows[2] = _mm_mul_ps(z, s);
  return true;
}
}  // namespace math_internal

// Inline so that the common cases cost no call.
inline void Matrix33::Invert(const Matrix33& src, Matrix33& out) {
  __m128 rows[3];
  if (!math_internal::InvertLanes(_mm_setr_ps(src.right.x, src.up.x, src.forward.x, 0.0f),
                                  _mm_setr_ps(src.right.y, src.up.y, src.forward.y, 0.0f),
                                  _mm_setr_ps(src.right.z, src.up.z, src.forward.z, 0.0f), rows)) {
    math_internal::GeneralInverse(src, out);
    return;
  }
  alignas(16) float r[3][4];
  for (int i = 0; i < 3; ++i) _mm_store_ps(r[i], rows[i]);
  out.right = {r[0][0], r[0][1], r[0][2]};
  out.up = {r[1][0], r[1][1], r[1][2]};
  out.forward = {r[2][0], r[2][1], r[2][2]};
}

// The 12 floats are loaded as three packed groups of four.
inline void Matrix34::Invert(const Matrix34& src, Matrix34& out) {
  static_assert(sizeof(Matrix34) == 12 * sizeof(float));
  const float* in = &src.axes.right.x;
  const __m128 a = _mm_loadu_ps(in);      // r0x r0y r0z r1x
  const __m128 b = _mm_loadu_ps(in + 4);  // r1y r1z r2x r2y
  const __m128 c = _mm_loadu_ps(in + 8);  // r2z px py pz
  const __m128 x = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 3, 0));
  const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 0, 1, 1));
  const __m128 y = _mm_shuffle_ps(ab, ab, _MM_SHUFFLE(3, 3, 2, 0));
  const __m128 abz = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
  const __m128 z = _mm_shuffle_ps(abz, c, _MM_SHUFFLE(0, 0, 2, 0));
  __m128 rows[3];
  if (!math_internal::InvertLanes(x, y, z, rows)) {
    const Vector3 p = src.position;  // out may alias src
    math_internal::GeneralInverse(src.axes, out.axes);
    const Matrix33& axes = out.axes;
    out.position = (axes.right * p.x + axes.up * p.y + axes.forward * p.z) * -1.0f;
    return;
  }
  const __m128 px = _mm_shuffle_ps(c, c, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 py = _mm_shuffle_ps(c, c, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 pz = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 p =
      _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rows[0], px), _mm_mul_ps(rows[1], py)),
                            _mm_mul_ps(rows[2], pz)),
                 _mm_set1_ps(-1.0f));
  // Overlapping stores, in this order, each writing over the spare lane of
  // the one before.
  float* o = &out.axes.right.x;
  _mm_storeu_ps(o, rows[0]);
  _mm_storeu_ps(o + 3, rows[1]);
  _mm_storeu_ps(o + 6, rows[2]);
  const __m128 fp = _mm_shuffle_ps(rows[2], p, _MM_SHUFFLE(0, 0, 2, 2));
  _mm_storeu_ps(o + 8, _mm_shuffle_ps(fp, p, _MM_SHUFFLE(2, 1, 2, 0)));
}

// The engine's process-wide random state: state = state * 214013 + 2531011.
void SetEngineRandomState(uint32_t state);
uint32_t GetEngineRandomState();
// Advances the state and returns (state >> 16) & 0x7FFF.
uint32_t EngineRandomNext();

inline void Matrix33::Multiply(Matrix33& out, const Matrix33& a, const Matrix33& b) {
  // Computed aside so that out may alias a or b.
  const Matrix33 result = {a.right * b.right.x + a.up * b.right.y + a.forward * b.right.z,
                           a.right * b.up.x + a.up * b.up.y + a.forward * b.up.z,
                           a.right * b.forward.x + a.up * b.forward.y + a.forward * b.forward.z};
  out = result;
}

}  // namespace tsr
