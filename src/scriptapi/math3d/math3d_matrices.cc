/*
 * Builds, multiplies, inverts, converts and scales the matrices scripts keep in vector arrays. The
 * natives view the script's storage directly as a Matrix33 or Matrix34 and write their results
 * back through an argument; the angle extractors use the result cell as well or instead. Angles
 * become degrees on the way out and radians on the way in. Copying, normalizing and scaling look
 * at the declared float count first and leave the data alone when it does not fit.
 */
#include "scriptapi/math3d/math3d_matrices.h"

#include <cmath>
#include <cstring>

#include "script/natives/result_writers.h"
#include "scriptapi/math3d/native_results.h"
#include "system/log/log.h"
#include "system/math/math_types.h"
#include "system/math/transform_math.h"

namespace tsr::Math3D {
namespace {

using math3d_internal::kDegToRad;
using math3d_internal::kRadToDeg;

// Floats a matrix parameter holds: 9 for vector[3], 12 for vector[4], 3 for a single vector.
uint32_t FloatCountOf(const ScriptArgs* args, uint32_t index) {
  // A missing parameter counts as 0, which no caller accepts: MatrixCopy wants 9 or 12, the others
  // more than 8.
  const Variable* param = args->GetParam(index);
  return param != nullptr ? param->GetElementCount() : 0;
}

Vector3 AnglesInDegrees(const Matrix33& m) {
  const Vector3 angles = m.ToYawPitchRoll();
  return {angles.x * kRadToDeg, angles.y * kRadToDeg, angles.z * kRadToDeg};
}

}  // namespace

void DirectionAndUpMatrix(ScriptArgs* args, Funct* /*funct*/) {
  // Both vectors are copied before the matrix is written, so they may be rows of that same matrix.
  // Only the axes are set; the position row keeps its value.
  const Vector3 direction = *GetVectorArg(args->values[0]);
  const Vector3 up = *GetVectorArg(args->values[1]);
  GetMatrix34Arg(args->values[2])->axes.FromDirectionAndUp(direction, up);
}

void MatrixMultiply3(ScriptArgs* args, Funct* /*funct*/) {
  const Matrix33& a = *GetMatrix33Arg(args->values[0]);
  const Matrix33& b = *GetMatrix33Arg(args->values[1]);
  // The engine's Multiply takes the output first, while the script passes it last.
  Matrix33::Multiply(*GetMatrix33Arg(args->values[2]), a, b);
}

void MatrixMultiply4(ScriptArgs* args, Funct* /*funct*/) {
  const Matrix34& a = *GetMatrix34Arg(args->values[0]);
  const Matrix34& b = *GetMatrix34Arg(args->values[1]);
  Matrix34::Multiply(*GetMatrix34Arg(args->values[2]), a, b);
}

void MatrixGetInverse3(ScriptArgs* args, Funct* /*funct*/) {
  const Matrix33& m = *GetMatrix33Arg(args->values[0]);
  // Here the source comes first and the output second, the reverse of Multiply.
  Matrix33::Invert(m, *GetMatrix33Arg(args->values[1]));
}

void MatrixGetInverse4(ScriptArgs* args, Funct* /*funct*/) {
  const Matrix34& m = *GetMatrix34Arg(args->values[0]);
  Matrix34::Invert(m, *GetMatrix34Arg(args->values[1]));
}

void MatrixInvMultiply3(ScriptArgs* args, Funct* /*funct*/) {
  // The axes part of the transform product; positions are left out of a 3x3 product.
  Matrix34 a{*GetMatrix33Arg(args->values[0]), {0.0f, 0.0f, 0.0f}};
  Matrix34 b{*GetMatrix33Arg(args->values[1]), {0.0f, 0.0f, 0.0f}};
  // The middle argument is the output, as in MatrixInvMultiply4, so b is both source and result
  // and its axes are read back below. Since a and b are local copies, the script's inputs change
  // only if one of them is also the output argument.
  MultiplyTransforms(a, b, b);
  *GetMatrix33Arg(args->values[2]) = b.axes;
}

void MatrixInvMultiply4(ScriptArgs* args, Funct* /*funct*/) {
  const Matrix34& a = *GetMatrix34Arg(args->values[0]);
  const Matrix34& b = *GetMatrix34Arg(args->values[1]);
  MultiplyTransforms(a, *GetMatrix34Arg(args->values[2]), b);
}

void MatrixToQuat(ScriptArgs* args, Funct* /*funct*/) {
  const Matrix33& m = *GetMatrix33Arg(args->values[0]);
  // The rows are normalized into a local matrix, so scale does not reach the quaternion and the
  // script's matrix stays as it was: a right row of (2, 0, 0) is converted as (1, 0, 0). Rows that
  // are not perpendicular stay so.
  Matrix33 unit;
  Vector3::Normalized(m.right, unit.right);
  Vector3::Normalized(m.up, unit.up);
  Vector3::Normalized(m.forward, unit.forward);
  GetQuatArg(args->values[1])->FromMatrix33(unit);
}

void MatrixToAngles(ScriptArgs* args, Funct* funct) {
  const Vector3 angles = AnglesInDegrees(*GetMatrix33Arg(args->values[0]));
  // The vector is passed as a pointer to its first float, which relies on x, y and z lying side by
  // side.
  SetVectorResult(funct->result, &angles.x);
}

void MatrixToAnglesAndScale(ScriptArgs* args, Funct* funct) {
  const Matrix33& m = *GetMatrix33Arg(args->values[0]);
  *GetVectorArg(args->values[1]) = AnglesInDegrees(m);
  // The angles go out through argument 1, which leaves the result cell for the scale. The root
  // turns a squared scale of 4 into 2; it is one mean figure, so uneven axes are not told apart.
  SetFloatResult(funct->result, std::sqrt(m.GetMeanScaleSq()));
}

void MatrixFromForwardVec(ScriptArgs* args, Funct* /*funct*/) {
  // Copied first, so that the vector may be a row of the matrix being written; MatrixFromUpVec and
  // AnglesToMatrix do the same.
  const Vector3 forward = *GetVectorArg(args->values[0]);
  GetMatrix33Arg(args->values[1])->FromForwardVector(forward);
}

void MatrixFromUpVec(ScriptArgs* args, Funct* /*funct*/) {
  const Vector3 up = *GetVectorArg(args->values[0]);
  GetMatrix33Arg(args->values[1])->FromUpVector(up);
}

void AnglesToMatrix(ScriptArgs* args, Funct* /*funct*/) {
  const Vector3 angles = *GetVectorArg(args->values[0]);
  // Takes yaw, pitch and roll in the order MatrixToAngles returns them; 90 degrees goes in as
  // about 1.5708.
  GetMatrix33Arg(args->values[1])
      ->FromAngles(angles.x * kDegToRad, angles.y * kDegToRad, angles.z * kDegToRad);
}

void MatrixIdentity4(ScriptArgs* args, Funct* /*funct*/) {
  GetMatrix34Arg(args->values[0])->SetIdentity();
}

void MatrixIdentity3(ScriptArgs* args, Funct* /*funct*/) {
  GetMatrix33Arg(args->values[0])->SetIdentity();
}

void MatrixCopy(ScriptArgs* args, Funct* /*funct*/) {
  const uint32_t size = FloatCountOf(args, 0);
  // Equal sizes are not enough: two single vectors match at 3 floats and are still turned down.
  if (size != FloatCountOf(args, 1) || (size != 9 && size != 12)) {
    LogPrintf(ERROR, SCRIPT, "MatrixCopy: incompatible matrices size");
    return;
  }
  const Matrix34* src = GetMatrix34Arg(args->values[0]);
  Matrix34* dst = GetMatrix34Arg(args->values[1]);
  // Source and destination may overlap, which memmove allows and memcpy does not. The size is in
  // floats, so 36 or 48 bytes move, and a 9-float copy never reaches the position row of the
  // Matrix34 view.
  std::memmove(static_cast<void*>(dst), src, size * sizeof(float));
}

void MatrixNormalize(ScriptArgs* args, Funct* /*funct*/) {
  // More than 8 floats means the three axis rows are there; a smaller argument is skipped without
  // a log line, unlike in MatrixCopy.
  if (FloatCountOf(args, 0) <= 8) return;
  Matrix33& m = *GetMatrix33Arg(args->values[0]);
  m.right.Normalize();
  m.up.Normalize();
  m.forward.Normalize();
}

void MatrixScale(ScriptArgs* args, Funct* /*funct*/) {
  if (FloatCountOf(args, 0) <= 8) return;
  const float scale = GetFloatArg(args, 1);
  // Seen as a Matrix33, a vector[4] keeps its position unscaled.
  GetMatrix33Arg(args->values[0])->Scale(scale);
}

}  // namespace tsr::Math3D
