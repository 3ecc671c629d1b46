#pragma once
// The intersection, distance and polygon natives of the script class "Math3D". Segments are given
// by their end points, directions and cone axes are taken as unit vectors, cone angles in radians.

#include <cstdint>

#include "script/natives/script_args.h"

namespace tsr::Math3D {

// Fraction of the segment at the entry point, 0 when it starts inside, -1 when it misses.
void IntersectionRayBox(ScriptArgs* args, Funct* funct);
// Distance along the direction to the entry point (negative from inside), -1 on a miss.
void IntersectionRaySphere(ScriptArgs* args, Funct* funct);
void IntersectionSphereCone(ScriptArgs* args, Funct* funct);
void IntersectionWholeSphereCone(ScriptArgs* args, Funct* funct);
void IntersectionPointCylinder(ScriptArgs* args, Funct* funct);
void IntersectionSphereAABB(ScriptArgs* args, Funct* funct);
// Touching boxes intersect.
void IntersectionBoxBox(ScriptArgs* args, Funct* funct);
void IntersectionLineSegments(ScriptArgs* args, Funct* funct);

void PointLineSegmentDistanceSqr(ScriptArgs* args, Funct* funct);
void PointLineSegmentDistance(ScriptArgs* args, Funct* funct);
void PointLineDistance(ScriptArgs* args, Funct* funct);

// PolyToTriangles refuses more points with the VM's error. Ear clipping takes time cubic in the
// points: 512 take about a tenth of a second, and no outline a script draws needs as many.
inline constexpr uint32_t kMaxTriangulatedPoints = 512;

// PolyToTriangles(points[], count, out indices[]) -> int: the number of indices written, three
// per triangle. The script's count is trusted only as far as the points array reaches, and
// nothing is written unless the indices array has room for every triangle.
void PolyToTriangles(ScriptArgs* args, Funct* funct);

}  // namespace tsr::Math3D
