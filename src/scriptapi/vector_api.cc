/*
 * Implements the methods of the script type "vector" and binds them. Apart from FromYaw, each
 * native takes its vector from argument 0 and leaves its answer in funct->result, except for those
 * that change an argument in place or fill an array. Angles are in degrees on the script side and
 * become radians just before the trigonometry. A heading is measured from +Z towards +X
 * throughout, and the matrix natives treat right, up and forward as the images of the x, y and z
 * axes.
 */
#include "scriptapi/vector_api.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "system/math/angle_map.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

// The script's angle factors, as 32-bit floats.
constexpr float kDegToRad = 0.017453292f;
// A quaternion holds the sine and cosine of half the rotation angle, so the halving is folded into
// the factor.
constexpr float kHalfDegToRad = 0.008726646f;
// This is one float step below the float nearest to 180/pi; a computed constant in its place could
// change the last bits of the angles scripts receive.
constexpr float kRadToDeg = 57.295776f;

// Gives a reference to the argument's own storage, not a copy.
const Vector3& VectorArg(const ScriptArgs* args, uint32_t index) {
  return *GetVectorArg(args->values[index]);
}

// Passes the address of x as the start of three floats, which relies on x, y and z lying next to
// each other in Vector3.
void SetVector(Funct* funct, const Vector3& v) {
  SetVectorResult(funct->result, &v.x);
}

// sin and cos of one angle in one library call.
void SinCos(float radians, float& s, float& c) {
  ::sincosf(radians, &s, &c);
}

// A component mapped into [min, max]; a zero period is reported as a VM exception.
float MapComponent(float angle, float period, float min, float max) {
  // Reporting does not replace the mapping: once Error returns, the call below still runs. Without
  // a running VM nothing is reported.
  if (IsZeroAnglePeriod(period)) {
    if (ScriptContext* vm = CurrentScriptVM) vm->Error("Division by zero", 1);
  }
  return MapAngleIntoRange(angle, period, min, max);
}

}  // namespace

namespace VectorMethods {

void Normalize(ScriptArgs* args, Funct* /*funct*/) {
  // Works on the script's own vector in place and sets no result; Normalized is the variant that
  // leaves its argument as it was.
  GetVectorArg(args->values[0])->Normalize();
}

void NormalizeSize(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, GetVectorArg(args->values[0])->NormalizeSize());
}

void Normalized(ScriptArgs* args, Funct* funct) {
  Vector3 out;
  Vector3::Normalized(VectorArg(args, 0), out);
  SetVector(funct, out);
}

void Length(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, VectorArg(args, 0).Length());
}

void LengthSq(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, tsr::LengthSq(VectorArg(args, 0)));
}

void Distance(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, Vector3::Distance(VectorArg(args, 0), VectorArg(args, 1)));
}

void DistanceXZ(ScriptArgs* args, Funct* funct) {
  const Vector3& a = VectorArg(args, 0);
  const Vector3& b = VectorArg(args, 1);
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  const float d = dx * dx + dz * dz;
  // d times the inverse root of d is the root of d: offsets of 3 and 4 give d = 25 and a distance
  // of about 5. At or below the threshold the answer is 0, which keeps a zero d away from the
  // inverse root.
  SetFloatResult(funct->result, d > kSmallLengthSq ? d * FastInvSqrt(d) : 0.0f);
}

void DistanceSq(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, tsr::LengthSq(VectorArg(args, 1) - VectorArg(args, 0)));
}

void DistanceSqXZ(ScriptArgs* args, Funct* funct) {
  const Vector3& a = VectorArg(args, 0);
  const Vector3& b = VectorArg(args, 1);
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  SetFloatResult(funct->result, dx * dx + dz * dz);
}

void Perpend(ScriptArgs* args, Funct* funct) {
  Vector3 out;
  Vector3::Perpendicular(VectorArg(args, 0), out);
  SetVector(funct, out);
}

void Direction(ScriptArgs* args, Funct* funct) {
  // Not normalised: from (1, 0, 0) to (4, 0, 0) the answer is (3, 0, 0), its length being the
  // distance.
  SetVector(funct, VectorArg(args, 1) - VectorArg(args, 0));
}

void Dot(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, tsr::Dot(VectorArg(args, 0), VectorArg(args, 1)));
}

void DotXZ(ScriptArgs* args, Funct* funct) {
  const Vector3& a = VectorArg(args, 0);
  const Vector3& b = VectorArg(args, 1);
  SetFloatResult(funct->result, a.x * b.x + a.z * b.z);
}

void MapAngles(ScriptArgs* args, Funct* funct) {
  const Vector3& v = VectorArg(args, 0);
  const float period = GetFloatArg(args, 1);
  const float min = GetFloatArg(args, 2);
  const float max = GetFloatArg(args, 3);
  Vector3 out;
  // All components share one period and range, so a zero period is reported once per component,
  // three times in a call.
  out.z = MapComponent(v.z, period, min, max);
  out.y = MapComponent(v.y, period, min, max);
  out.x = MapComponent(v.x, period, min, max);
  SetVector(funct, out);
}

void ToYaw(ScriptArgs* args, Funct* funct) {
  const Vector3& v = VectorArg(args, 0);
  // With x before z the angle is 0 along +Z and 90 along +X. The function returns -180 to 180
  // degrees, so (-1, 0, 0) comes out as -90 and is lifted to 270 below.
  float yaw = std::atan2(v.x, v.z) * kRadToDeg;
  while (yaw >= 360.0f) yaw -= 360.0f;
  while (yaw < 0.0f) yaw += 360.0f;
  SetFloatResult(funct->result, yaw);
}

void FromYaw(ScriptArgs* args, Funct* funct) {
  float s;
  float c;
  SinCos(GetFloatArg(args, 0) * kDegToRad, s, c);
  // The horizontal unit vector of the heading: 0 gives (0, 0, 1) and 90 gives about (1, 0, 0).
  SetVector(funct, {s, 0.0f, c});
}

void VectorToAngles(ScriptArgs* args, Funct* funct) {
  const Vector3& v = VectorArg(args, 0);
  Vector3 out{0.0f, 0.0f, 0.0f};
  // A vertical vector has no heading, so x stays 0 and only the pitch is chosen: 90 for up, 270
  // for down. The zero vector also takes the 270 branch.
  if (v.z == 0.0f && v.x == 0.0f) {
    out.y = v.y > 0.0f ? 90.0f : 270.0f;
  } else {
    // Here the angle runs from +X towards +Z, and 90 minus it is the heading ToYaw uses. For (-1,
    // 0, 0) it is 180, giving -90 and, after the added turn, 270.
    const float a = std::atan2(v.z, v.x) * kRadToDeg;
    out.x = 90.0f - a;
    if (a > 90.0f) out.x += 360.0f;
    // The horizontal length by the rule of Length: a square that underflows to 0 or overflows
    // to infinity would otherwise turn the pitch into not-a-number.
    const float horizontal = Vector3{v.x, 0.0f, v.z}.Length();
    out.y = std::atan2(v.y, horizontal) * kRadToDeg;
    // Downward pitches are expressed as 270 to 360: (0, -1, 1) gives -45 and so 315.
    if (out.y < 0.0f) out.y += 360.0f;
  }
  SetVector(funct, out);
}

void AnglesToVector(ScriptArgs* args, Funct* funct) {
  const Vector3& angles = VectorArg(args, 0);
  float sy;
  float cy;
  float sp;
  float cp;
  SinCos(angles.x * kDegToRad, sy, cy);
  SinCos(angles.y * kDegToRad, sp, cp);
  // Undoes VectorToAngles for unit vectors: x is the heading, y the pitch, and z is ignored. The
  // cosine of the pitch shrinks the horizontal part, so the result has length 1.
  SetVector(funct, {sy * cp, sp, cy * cp});
}

void QuatFromAngles(ScriptArgs* args, Funct* /*funct*/) {
  // Four floats go out: a declaration holding fewer would be written past its end.
  const Variable* param = args->GetParam(1);
  if (param == nullptr || TypeWordKind(param->typeWord) != KIND_FLOAT || !param->IsStaticArray() ||
      param->GetElementCount() < 4 || IsNullArg(args->values[1])) {
    return;
  }
  const Vector3& angles = VectorArg(args, 0);
  float sa;
  float ca;
  float sb;
  float cb;
  float sc;
  float cc;
  SinCos(angles.x * kHalfDegToRad, sa, ca);
  SinCos(angles.y * kHalfDegToRad, sb, cb);
  SinCos(angles.z * kHalfDegToRad, sc, cc);
  Quaternion* q = GetQuatArg(args->values[1]);
  // Combines three half-angle rotations: x turns about the Y axis, y about X and z about Z, the
  // last two with reversed sign. Angles of 0 give (0, 0, 0, 1); x = 60 alone gives y = 0.5 and w
  // of about 0.866.
  q->x = -(cb * sa * sc + sb * ca * cc);
  q->y = cb * sa * cc - sb * ca * sc;
  q->z = sb * sa * cc - cb * ca * sc;
  q->w = sb * sa * sc + cb * ca * cc;
}

void Multiply4(ScriptArgs* args, Funct* funct) {
  const Vector3& v = VectorArg(args, 0);
  const Matrix34& m = *GetMatrix34Arg(args->values[1]);
  // Transforms a point: with unit axes and position (10, 0, 0), (1, 2, 3) becomes (11, 2, 3).
  // Multiply3 leaves the position out, as suits directions.
  SetVector(funct, m.axes.right * v.x + m.axes.up * v.y + m.axes.forward * v.z + m.position);
}

void Multiply3(ScriptArgs* args, Funct* funct) {
  const Vector3& v = VectorArg(args, 0);
  const Matrix33& m = *GetMatrix33Arg(args->values[1]);
  SetVector(funct, m.right * v.x + m.up * v.y + m.forward * v.z);
}

void InvMultiply4(ScriptArgs* args, Funct* funct) {
  const Matrix34& m = *GetMatrix34Arg(args->values[1]);
  // The position has to come off before the dot products. These undo Multiply4 only while the axes
  // are perpendicular and of unit length; with a right axis of (2, 0, 0), an x of 1 would come
  // back as 4.
  const Vector3 d = VectorArg(args, 0) - m.position;
  SetVector(funct,
            {tsr::Dot(d, m.axes.right), tsr::Dot(d, m.axes.up), tsr::Dot(d, m.axes.forward)});
}

void InvMultiply3(ScriptArgs* args, Funct* funct) {
  const Vector3& v = VectorArg(args, 0);
  const Matrix33& m = *GetMatrix33Arg(args->values[1]);
  SetVector(funct, {tsr::Dot(v, m.right), tsr::Dot(v, m.up), tsr::Dot(v, m.forward)});
}

void Lerp(ScriptArgs* args, Funct* funct) {
  const Vector3& a = VectorArg(args, 0);
  const Vector3& b = VectorArg(args, 1);
  // The factor is not clamped: between 0 and 10, 0.5 gives 5 and 1.5 gives 15.
  SetVector(funct, a + (b - a) * GetFloatArg(args, 2));
}

void ToString(ScriptArgs* args, Funct* funct) {
  Variable* result = funct->result;
  if (!Variable::IsString(result)) return;
  const Vector3& v = VectorArg(args, 0);
  // Cut like every text result to its block; the writer copies into the attached block.
  char text[API::VectorAPI::kToStringBlockSize];
  const char* format = GetBoolArg(args, 1) ? "<%f, %f, %f>" : "%f %f %f";
  // A text longer than the buffer is cut and still terminated; only a negative return, a
  // formatting failure, needs the empty text below.
  if (std::snprintf(text, sizeof(text), format, static_cast<double>(v.x), static_cast<double>(v.y),
                    static_cast<double>(v.z)) < 0) {
    text[0] = '\0';
  }
  SetStringValue(text, result, &result->value, false);
}

}  // namespace VectorMethods

namespace API {

VectorAPI::VectorAPI() : APIRegistrator("vector") {}

void VectorAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  static constexpr Native kNatives[] = {
      {"Normalize", VectorMethods::Normalize},
      {"NormalizeSize", VectorMethods::NormalizeSize},
      {"Normalized", VectorMethods::Normalized},
      {"Length", VectorMethods::Length},
      {"LengthSq", VectorMethods::LengthSq},
      {"Distance", VectorMethods::Distance},
      {"DistanceXZ", VectorMethods::DistanceXZ},
      {"DistanceSq", VectorMethods::DistanceSq},
      {"DistanceSqXZ", VectorMethods::DistanceSqXZ},
      {"Perpend", VectorMethods::Perpend},
      {"Direction", VectorMethods::Direction},
      {"Dot", VectorMethods::Dot},
      {"DotXZ", VectorMethods::DotXZ},
      {"MapAngles", VectorMethods::MapAngles},
      {"ToYaw", VectorMethods::ToYaw},
      {"FromYaw", VectorMethods::FromYaw},
      {"VectorToAngles", VectorMethods::VectorToAngles},
      {"AnglesToVector", VectorMethods::AnglesToVector},
      {"QuatFromAngles", VectorMethods::QuatFromAngles},
      {"Multiply4", VectorMethods::Multiply4},
      {"Multiply3", VectorMethods::Multiply3},
      {"InvMultiply4", VectorMethods::InvMultiply4},
      {"InvMultiply3", VectorMethods::InvMultiply3},
      {"Lerp", VectorMethods::Lerp},
      {"ToString", VectorMethods::ToString},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
  // Follows the loop, which registers the method named here. The same constant sizes the buffer in
  // ToString, so the two lengths stay equal.
  context->AttachMethodData(type, "ToString", kToStringBlockSize);
}

VectorAPI VectorAPIRegistrator;

}  // namespace API

}  // namespace tsr
