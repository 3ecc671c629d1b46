/*
 * Does quaternion arithmetic for scripts: products, inverses, interpolation, conversions and
 * measurements. Natives view a script's float[4] as a Quaternion; those that derive a quaternion
 * from others write argument 0 and read the inputs after it, while QuatCopy and QuatToMatrix take
 * the source first. Inputs of such natives are copied to locals before the output is written, so a
 * script may name one quaternion as both. The shared arithmetic sits in small helpers, with slerp
 * and matrix conversion left to the engine's math types.
 */
#include "scriptapi/math3d/math3d_quaternions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "script/natives/result_writers.h"
#include "scriptapi/math3d/native_results.h"
#include "system/math/math_types.h"

namespace tsr::Math3D {
namespace {

using math3d_internal::kDegToRad;
using math3d_internal::kRadToDeg;

float Dot4(const Quaternion& a, const Quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float Length4(const Quaternion& q) {
  return std::sqrt(Dot4(q, q));
}

Quaternion Scaled(const Quaternion& q, float s) {
  return {q.x * s, q.y * s, q.z * s, q.w * s};
}

// Negation by the sign bit alone, so that +0 becomes -0 as well.
float FlipSign(float v) {
  uint32_t bits;
  // Going through memcpy gives the float's bits without the undefined behaviour of reading it
  // through an integer pointer.
  std::memcpy(&bits, &v, sizeof(bits));
  bits ^= 0x80000000u;
  std::memcpy(&v, &bits, sizeof(v));
  return v;
}

Quaternion Conjugate(const Quaternion& q) {
  return {FlipSign(q.x), FlipSign(q.y), FlipSign(q.z), q.w};
}

Quaternion HamiltonProduct(const Quaternion& a, const Quaternion& b) {
  const Vector3 av{a.x, a.y, a.z};
  const Vector3 bv{b.x, b.y, b.z};
  // The cross product makes the order matter: (1, 0, 0, 0) times (0, 1, 0, 0) gives (0, 0, 1, 0),
  // and swapping them gives (0, 0, -1, 0).
  const Vector3 v = bv * a.w + av * b.w + Cross(av, bv);
  return {v.x, v.y, v.z, a.w * b.w - Dot(av, bv)};
}

// conj(q) / |q|: exact for unit quaternions, and what the script API has always given for others.
Quaternion InverseByLength(const Quaternion& q) {
  // A quaternion (0, 0, 0, 2) gives w = 1, where a true inverse would have 0.5. A zero quaternion
  // gives NaN, from zero times infinity.
  return Scaled(Conjugate(q), 1.0f / Length4(q));
}

}  // namespace

void QuatIdentity(ScriptArgs* args, Funct* /*funct*/) {
  *GetQuatArg(args->values[0]) = {0.0f, 0.0f, 0.0f, 1.0f};
}

void QuatCopy(ScriptArgs* args, Funct* /*funct*/) {
  const Quaternion src = *GetQuatArg(args->values[0]);
  *GetQuatArg(args->values[1]) = src;
}

void QuatToMatrix(ScriptArgs* args, Funct* /*funct*/) {
  const Quaternion q = *GetQuatArg(args->values[0]);
  q.ToMatrix33(*GetMatrix33Arg(args->values[1]));
}

void QuatNormalize(ScriptArgs* args, Funct* funct) {
  Quaternion& q = *GetQuatArg(args->values[0]);
  const float length_sq = Dot4(q, q);
  // Written as a negated test so that a NaN length also ends here; length_sq <= 0 would let it
  // through to the division.
  if (!(length_sq > 0.0f)) {
    SetFloatResult(funct->result, 0.0f);
    return;
  }
  const float length = std::sqrt(length_sq);
  // For (0, 0, 3, 4) the length is 5 and the quaternion becomes (0, 0, 0.6, 0.8).
  q = {q.x / length, q.y / length, q.z / length, q.w / length};
  SetFloatResult(funct->result, length);
}

void QuatLerp(ScriptArgs* args, Funct* /*funct*/) {
  const Quaternion a = *GetQuatArg(args->values[1]);
  const Quaternion b = *GetQuatArg(args->values[2]);
  const float t = GetFloatArg(args, 3);
  // Follows the arc despite the native's name, with the output as Slerp's second argument. Here t
  // is passed on unclamped, unlike the fraction in QuatRotateTowards.
  Quaternion::Slerp(a, *GetQuatArg(args->values[0]), b, t);
}

void QuatMultiply(ScriptArgs* args, Funct* /*funct*/) {
  const Quaternion a = *GetQuatArg(args->values[1]);
  const Quaternion b = *GetQuatArg(args->values[2]);
  *GetQuatArg(args->values[0]) = HamiltonProduct(a, b);
}

void QuatAngle(ScriptArgs* args, Funct* funct) {
  const Quaternion a = *GetQuatArg(args->values[0]);
  const Quaternion b = *GetQuatArg(args->values[1]);
  // The rotation left after undoing a. The length of b need not be divided out, since atan2 below
  // depends only on the ratio of its arguments.
  const Quaternion r = HamiltonProduct(InverseByLength(a), b);
  const float v_sq = r.x * r.x + r.y * r.y + r.z * r.z;
  // x times 1 / sqrt(x) is sqrt(x); the FLT_MIN test keeps zero and denormal values away from the
  // inverse root.
  const float v_length = v_sq > FLT_MIN ? v_sq * FastInvSqrt(v_sq) : 0.0f;
  // v_length is not negative, so atan2 lies between 0 and pi and the result between 0 and 2 pi.
  // Equal unit quaternions give 0, while b = -a gives 2 pi, although both stand for the same
  // rotation.
  SetFloatResult(funct->result, 2.0f * std::atan2(v_length, r.w));
}

void QuatDot(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, Dot4(*GetQuatArg(args->values[0]), *GetQuatArg(args->values[1])));
}

void QuatRotateTowards(ScriptArgs* args, Funct* /*funct*/) {
  const Quaternion from = *GetQuatArg(args->values[1]);
  const Quaternion to = *GetQuatArg(args->values[2]);
  const float max_degrees = GetFloatArg(args, 3);
  Quaternion& res = *GetQuatArg(args->values[0]);
  // The step is measured on the arc as computed, while the slerp takes the shorter arc.
  const float c = Dot4(Scaled(from, 1.0f / Length4(from)), to);
  // The dot of two unit quaternions is the cosine of half the turn, hence the doubling: c = 0.5
  // means 120 degrees. Only `from` is normalized here, so `to` has to be of unit length already.
  const float angle = 2.0f * std::acos(c);
  // A NaN angle (c outside [-1, 1] or a zero `from`) fails the test and gives `to`.
  if (std::fabs(angle) >= 0.001f) {
    // A limit of 30 degrees on a 120 degree turn gives 0.25; the cap at 1 below keeps a generous
    // limit from overshooting `to`.
    const float f = max_degrees * kDegToRad / angle;
    Quaternion::Slerp(from, res, to, std::min(f, 1.0f));
    return;
  }
  // Reached for a turn under 0.001 radians too, where dividing by the angle would be
  // ill-conditioned.
  res = to;
}

// Gives the same value as QuatLength: the root, not the sum of squares.
void QuatNorm(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, Length4(*GetQuatArg(args->values[0])));
}

void QuatLength(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, Length4(*GetQuatArg(args->values[0])));
}

void QuatInverse(ScriptArgs* args, Funct* /*funct*/) {
  const Quaternion a = *GetQuatArg(args->values[1]);
  *GetQuatArg(args->values[0]) = InverseByLength(a);
}

void QuatScale(ScriptArgs* args, Funct* /*funct*/) {
  Quaternion& q = *GetQuatArg(args->values[0]);
  q = Scaled(q, GetFloatArg(args, 1));
}

void QuatConjugate(ScriptArgs* args, Funct* /*funct*/) {
  const Quaternion a = *GetQuatArg(args->values[1]);
  *GetQuatArg(args->values[0]) = Conjugate(a);
}

// Goes through a matrix to use the same angle extraction as MatrixToAngles, so both report one
// convention.
void QuatToAngles(ScriptArgs* args, Funct* funct) {
  Matrix33 m;
  GetQuatArg(args->values[0])->ToMatrix33(m);
  const Vector3 angles = m.ToYawPitchRoll();
  const Vector3 degrees{angles.x * kRadToDeg, angles.y * kRadToDeg, angles.z * kRadToDeg};
  SetVectorResult(funct->result, &degrees.x);
}

}  // namespace tsr::Math3D
