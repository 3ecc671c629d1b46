/*
 * Binds the natives of the script class "Math3D" from two tables of names and entry points, with
 * the curve natives in between. Math3DRegistrator carries the class name, and its BindNatives
 * passes context and class to LinkMath3DMethods, which makes the three binding calls in sequence.
 * The tables are constant and no state is kept here, so the order of registration follows entirely
 * from the order of the table rows and of those calls.
 */
#include "scriptapi/math3d/math3d_api.h"

#include <iterator>

#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "scriptapi/curves/curve_natives.h"
#include "scriptapi/math3d/math3d_geometry.h"
#include "scriptapi/math3d/math3d_matrices.h"
#include "scriptapi/math3d/math3d_quaternions.h"

namespace tsr {
namespace {

// The entry has the type ScriptNative so that a function with another signature fails to compile
// in the tables; the cast to void* in Bind would accept it.
struct Native {
  const char* name;
  ScriptNative entry;
};

// Registers the rows from first to last. The table arrives as a pointer that has lost its length,
// so count must be the row count of that same table.
void Bind(ScriptContext* context, Class* type, const Native* natives, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    context->RegisterNativeMethod(type, natives[i].name, reinterpret_cast<void*>(natives[i].entry),
                                  0, true);
  }
}

// The curve natives (Curve, Curve3 and the two tessellators) are bound between these two lists.
constexpr Native kBeforeCurves[] = {
    {"IntersectionRayBox", Math3D::IntersectionRayBox},
    {"IntersectionRaySphere", Math3D::IntersectionRaySphere},
    {"IntersectionSphereCone", Math3D::IntersectionSphereCone},
    {"IntersectionWholeSphereCone", Math3D::IntersectionWholeSphereCone},
    {"IntersectionPointCylinder", Math3D::IntersectionPointCylinder},
    {"IntersectionSphereAABB", Math3D::IntersectionSphereAABB},
    {"IntersectionBoxBox", Math3D::IntersectionBoxBox},
    {"DirectionAndUpMatrix", Math3D::DirectionAndUpMatrix},
    {"MatrixMultiply3", Math3D::MatrixMultiply3},
    {"MatrixMultiply4", Math3D::MatrixMultiply4},
    {"MatrixGetInverse3", Math3D::MatrixGetInverse3},
    {"MatrixGetInverse4", Math3D::MatrixGetInverse4},
    {"MatrixInvMultiply3", Math3D::MatrixInvMultiply3},
    {"MatrixInvMultiply4", Math3D::MatrixInvMultiply4},
    {"MatrixToQuat", Math3D::MatrixToQuat},
    {"MatrixToAngles", Math3D::MatrixToAngles},
    {"MatrixToAnglesAndScale", Math3D::MatrixToAnglesAndScale},
    {"MatrixFromForwardVec", Math3D::MatrixFromForwardVec},
    {"MatrixFromUpVec", Math3D::MatrixFromUpVec},
    {"AnglesToMatrix", Math3D::AnglesToMatrix},
    {"MatrixIdentity4", Math3D::MatrixIdentity4},
    {"MatrixIdentity3", Math3D::MatrixIdentity3},
    {"MatrixCopy", Math3D::MatrixCopy},
    {"MatrixNormalize", Math3D::MatrixNormalize},
    {"MatrixScale", Math3D::MatrixScale},
    {"QuatIdentity", Math3D::QuatIdentity},
    {"QuatCopy", Math3D::QuatCopy},
    {"QuatToMatrix", Math3D::QuatToMatrix},
    {"QuatNormalize", Math3D::QuatNormalize},
    {"QuatLerp", Math3D::QuatLerp},
    {"QuatMultiply", Math3D::QuatMultiply},
    {"QuatAngle", Math3D::QuatAngle},
    {"QuatDot", Math3D::QuatDot},
    {"QuatRotateTowards", Math3D::QuatRotateTowards},
    {"QuatNorm", Math3D::QuatNorm},
    {"QuatLength", Math3D::QuatLength},
    {"QuatInverse", Math3D::QuatInverse},
    {"QuatScale", Math3D::QuatScale},
    {"QuatConjugate", Math3D::QuatConjugate},
    {"QuatToAngles", Math3D::QuatToAngles},
};

// Kept apart from the first table only for the order: a row moved from one to the other changes
// sides relative to the curve natives.
constexpr Native kAfterCurves[] = {
    {"PolyToTriangles", Math3D::PolyToTriangles},
    {"PointLineSegmentDistanceSqr", Math3D::PointLineSegmentDistanceSqr},
    {"PointLineSegmentDistance", Math3D::PointLineSegmentDistance},
    {"PointLineDistance", Math3D::PointLineDistance},
    {"IntersectionLineSegments", Math3D::IntersectionLineSegments},
};

}  // namespace

// These calls fix the sequence in which the class gets its natives, so swapping them reorders the
// registrations even though the tables stay the same.
void LinkMath3DMethods(ScriptContext* context, Class* type) {
  Bind(context, type, kBeforeCurves, std::size(kBeforeCurves));
  BindCurveNatives(context, type);
  Bind(context, type, kAfterCurves, std::size(kAfterCurves));
}

namespace API {

Math3DAPI::Math3DAPI() : APIRegistrator("Math3D") {}

void Math3DAPI::BindNatives(ScriptContext* context, Class* type) {
  LinkMath3DMethods(context, type);
}

Math3DAPI Math3DRegistrator;

}  // namespace API

}  // namespace tsr
