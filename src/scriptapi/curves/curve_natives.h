#pragma once
// The curve natives of the script class "Math3D": static natives of the ScriptArgs form that
// read their arguments in order. Curve and Curve3 write a vector result only into a vector
// result variable; the tessellators append to a script array of vectors and return nothing.
// The Math3D registrator binds them with BindCurveNatives, after IntersectionRayBox ...
// QuatToAngles and before PolyToTriangles.

#include <cstdint>

#include "script/natives/script_args.h"

namespace tsr {

class Class;
class ScriptContext;

namespace Math3D {

// Curve and Curve3 refuse curves of more points with the VM's error: every call copies and keys
// all of them, and no curve a script evaluates point by point needs as many.
inline constexpr uint32_t kMaxCurvePoints = 65536;
// The tessellators refuse a larger maxPoints with the VM's error. A segment's polyline of 65536
// points is far finer than any tolerance a drawn spline needs; its point buffer and subdivision
// stack stay below 2 MB.
inline constexpr int32_t kMaxTessellationPoints = 65536;
// The curve points one tessellation call may compute over all its segments (a segment takes two
// and one per subdivision): some 20 times what a spline of 10000 segments at a useful tolerance
// needs. A call that would pass it stops with the VM's error and leaves the output as it was.
inline constexpr uint32_t kMaxTessellationEvaluations = 1u << 22;

// Curve(int type, float t, array<vector> points, array<float> keys or null) -> vector
void Curve(ScriptArgs* args, Funct* funct);
// Curve3(int type, float t, array<float> records, int curveIndex, array<float> keys or null)
// -> vector
void Curve3(ScriptArgs* args, Funct* funct);
// TessellateBezierSpline(array<vector> points, array<vector> controls, float tolerance,
// int maxPoints, array<vector> output)
void TessellateBezierSpline(ScriptArgs* args, Funct* funct);
// TessellateHermiteSpline(array<vector> points, array<vector> tangents, float tolerance,
// int maxPoints, array<vector> output)
void TessellateHermiteSpline(ScriptArgs* args, Funct* funct);

}  // namespace Math3D

// Binds the four natives to `type` in the order above (data size 0, created when missing).
void BindCurveNatives(ScriptContext* context, Class* type);

}  // namespace tsr
