#pragma once
// Bézier and Hermite splines over a point list, turned into polylines by adaptive subdivision:
// a piece whose midpoint lies within the tolerance of its chord is flat, any other is halved,
// the first half first.

#include <cstdint>

#include "scriptapi/curves/curve_uniform.h"
#include "system/containers/generic_array.h"
#include "system/math/math_types.h"

namespace tsr {

// Two control points per segment: segment i uses controls 2i and 2i + 1.
class BezierSpline : public CurveUniform<Vector3> {
 public:
  Vector3 SegmentPoint(int32_t segment, float tau) const;
  // Replaces `out` with the polyline of one segment: its start, the midpoints of the flat
  // pieces and its end; at most maxPoints points (maxPoints >= 2). Returns the count. With
  // `evaluations_left`, each curve point computed takes one from it; when none is left the
  // segment stops and 0 is returned.
  uint32_t TessellateSegment(int32_t segment, GenericArray<Vector3>& out, uint32_t maxPoints,
                             float tolSq, uint32_t* evaluations_left = nullptr) const;

  GenericArray<Vector3> controls;
};

// One tangent per point: segment i uses tangents i and i + 1.
class HermiteSpline : public CurveUniform<Vector3> {
 public:
  Vector3 SegmentPoint(int32_t segment, float tau) const;
  uint32_t TessellateSegment(int32_t segment, GenericArray<Vector3>& out, uint32_t maxPoints,
                             float tolSq, uint32_t* evaluations_left = nullptr) const;

  GenericArray<Vector3> tangents;
};

enum class TessellationResult : uint8_t {
  kDone,
  kRefused,     // incomplete input: nothing appended
  kOverBudget,  // more than `max_evaluations` curve points: nothing appended
};

// Append the polyline of the whole spline to `output` (each inner point once). They refuse
// fewer than two points, maxPoints below 2, and fewer than 2 (n - 1) controls or n tangents.
// `max_evaluations` bounds the curve points computed over all segments.
TessellationResult TessellateBezier(const Vector3* points, uint32_t point_count,
                                    const Vector3* controls, uint32_t control_count,
                                    float tolerance, int32_t maxPoints, uint32_t max_evaluations,
                                    GenericArray<Vector3>& output);
TessellationResult TessellateHermite(const Vector3* points, uint32_t point_count,
                                     const Vector3* tangents, uint32_t tangent_count,
                                     float tolerance, int32_t maxPoints, uint32_t max_evaluations,
                                     GenericArray<Vector3>& output);

}  // namespace tsr
