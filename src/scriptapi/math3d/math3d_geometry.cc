/*
 * Answers script questions about rays, boxes, spheres, cones, cylinders, segments and lines, and
 * cuts polygons into triangles. Each native picks its arguments by position out of the ScriptArgs
 * cells, passes them to the engine's geometry code or works the answer out in place, and writes
 * one float, bool or int to the result cell. Vectors are read where they lie, while arrays go
 * through a helper that pairs their storage with a count, so the polygon native can bound what it
 * reads and writes. Nothing is kept between calls.
 */
#include "scriptapi/math3d/math3d_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "script/types/script_types.h"
#include "script/types/variable.h"
#include "scriptapi/math3d/native_results.h"
#include "scriptapi/native_limit.h"
#include "system/geometry/intersect.h"
#include "system/geometry/polygon.h"
#include "system/geometry/segment.h"
#include "system/math/math_types.h"

namespace tsr::Math3D {
namespace {

// Hands out a reference, not a copy, so it is good only as long as the argument's storage.
const Vector3& VectorAt(const ScriptArgs* args, uint32_t index) {
  return *GetVectorArg(args->values[index]);
}

// The element storage and element count of an array argument; a null argument holds nothing.
template <class T>
T* ArrayElements(const ScriptArgs* args, uint32_t index, uint32_t per_element, uint32_t* count) {
  *count = 0;
  const void* cell = args->values[index];
  const Variable* param = args->GetParam(index);
  if (IsNullArg(cell) || param == nullptr) return nullptr;
  T* elements = *static_cast<T* const*>(cell);
  // The parameter counts single floats for a vector array, so per_element 3 turns 12 floats into 4
  // points; a remainder is dropped. The count stays 0 when there is no storage, so callers can
  // rely on the count alone.
  if (elements != nullptr) *count = param->GetElementCount() / per_element;
  return elements;
}

}  // namespace

void IntersectionRayBox(ScriptArgs* args, Funct* funct) {
  float t = 0.0f;
  const bool hit = IntersectRayBox(VectorAt(args, 0), VectorAt(args, 1), VectorAt(args, 2),
                                   VectorAt(args, 3), t);
  // A hit gives a fraction from 0 up, so -1 cannot be mistaken for one.
  SetFloatResult(funct->result, hit ? t : -1.0f);
}

void IntersectionRaySphere(ScriptArgs* args, Funct* funct) {
  float t = 0.0f;
  const bool hit = IntersectRaySphere(VectorAt(args, 0), VectorAt(args, 1), VectorAt(args, 2),
                                      GetFloatArg(args, 3), &t);
  // A start inside the sphere gives a negative distance, so here the sign alone does not mean a
  // miss.
  SetFloatResult(funct->result, hit ? t : -1.0f);
}

void IntersectionSphereCone(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result,
                IntersectSphereCone(VectorAt(args, 0), GetFloatArg(args, 1), VectorAt(args, 2),
                                    VectorAt(args, 3), GetFloatArg(args, 4)));
}

void IntersectionWholeSphereCone(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result,
                IntersectWholeSphereCone(VectorAt(args, 0), GetFloatArg(args, 1), VectorAt(args, 2),
                                         VectorAt(args, 3), GetFloatArg(args, 4)));
}

void IntersectionPointCylinder(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, IntersectPointCylinder(VectorAt(args, 0), VectorAt(args, 1),
                                                      VectorAt(args, 2), GetFloatArg(args, 3)));
}

void IntersectionSphereAABB(ScriptArgs* args, Funct* funct) {
  // The box test is handed the squared radius, 9 for a radius of 3, which also makes the sign of
  // the radius irrelevant.
  const float radius = GetFloatArg(args, 1);
  SetBoolResult(funct->result, IntersectSphereAabb(VectorAt(args, 0), radius * radius,
                                                   VectorAt(args, 2), VectorAt(args, 3)));
}

void IntersectionBoxBox(ScriptArgs* args, Funct* funct) {
  const Vector3& mins_a = VectorAt(args, 0);
  const Vector3& maxs_a = VectorAt(args, 1);
  const Vector3& mins_b = VectorAt(args, 2);
  const Vector3& maxs_b = VectorAt(args, 3);
  // Boxes overlap when their intervals meet on all three axes, and one gap is enough for false.
  // With a from 0 to 1 and b from 1 to 2 on x, 2 >= 0 and 1 <= 1 both hold, so that axis passes.
  const bool overlap = maxs_b.x >= mins_a.x && mins_b.x <= maxs_a.x && maxs_b.y >= mins_a.y &&
                       mins_b.y <= maxs_a.y && maxs_b.z >= mins_a.z && mins_b.z <= maxs_a.z;
  SetBoolResult(funct->result, overlap);
}

void IntersectionLineSegments(ScriptArgs* args, Funct* funct) {
  SetBoolResult(funct->result, IntersectLineSegments(VectorAt(args, 0), VectorAt(args, 1),
                                                     VectorAt(args, 2), VectorAt(args, 3)));
}

// Saves the square root of PointLineSegmentDistance; a script comparing against a limit must
// square the limit too.
void PointLineSegmentDistanceSqr(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result,
                 Segment::DistanceSq(VectorAt(args, 0), VectorAt(args, 1), VectorAt(args, 2)));
}

void PointLineSegmentDistance(ScriptArgs* args, Funct* funct) {
  SetFloatResult(funct->result, std::sqrt(Segment::DistanceSq(VectorAt(args, 0), VectorAt(args, 1),
                                                              VectorAt(args, 2))));
}

void PointLineDistance(ScriptArgs* args, Funct* funct) {
  const Vector3 to_point = VectorAt(args, 0) - VectorAt(args, 1);
  const Vector3& direction = VectorAt(args, 2);
  // The cross product's length is the distance times the direction's length, so dividing by the
  // latter allows a direction of other than unit length. An offset of (3, 4, 0) and a direction of
  // (2, 0, 0) give 8 / 2 = 4. A zero direction gives 0 / 0, which is NaN.
  SetFloatResult(funct->result,
                 std::sqrt(LengthSq(Cross(to_point, direction))) / std::sqrt(LengthSq(direction)));
}

void PolyToTriangles(ScriptArgs* args, Funct* funct) {
  uint32_t point_count = 0;
  const Vector3* points = ArrayElements<const Vector3>(args, 0, 3, &point_count);
  uint32_t room = 0;
  uint32_t* indices = ArrayElements<uint32_t>(args, 2, 1, &room);
  // A negative or oversized script count reads no point beyond the array.
  const int32_t asked = GetIntArg(args, 1);
  const uint32_t count = asked > 0 ? std::min(static_cast<uint32_t>(asked), point_count) : 0;
  // Tested after the clamp to the array, so an exaggerated count on a short array is cut down and
  // not refused.
  if (count > kMaxTriangulatedPoints) {
    SetIntResult(funct->result, 0);
    return RaiseNativeLimit("Math3D.PolyToTriangles", "point count", count, kMaxTriangulatedPoints);
  }
  // Ear clipping (or its fallback fan) writes at most count - 2 triangles.
  if (count < 3 || room < 3 * (count - 2)) {
    SetIntResult(funct->result, 0);
    return;
  }
  // The list writes straight into the script's array and is given no capacity, so the room test
  // above is what bounds it.
  TriangleIndexList out{indices, 0};
  TriangulatePolygon(Polygon3D{points, count}, out);
  SetIntResult(funct->result, static_cast<int32_t>(out.count));
}

}  // namespace tsr::Math3D
