#pragma once
// Evaluation of a curve of one ECurveType over a point list, built for the one call.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

// The values of the script enumeration ECurveType.
enum class CurveType : int32_t {
  kCatmullRom = 0,
  kNaturalCubic = 1,
  kUniformCubic = 2,
  kCurveProperty2D = 3,
};

// The curve of `type` through `points` at t. `keys` (one per point, or null) order and space the
// Catmull-Rom kinds; CurveProperty2D without keys is keyed by the points' x. No point or an
// unknown type gives (0, 0, 0).
Vector3 EvaluateCurve(int32_t type, float t, const Vector3* points, uint32_t count,
                      const float* keys);

// `records` holds whole records of four floats {key, curve 0, curve 1, curve 2} (a partial
// record at the end is not read); the points (key, value of curve curveIndex, 0) are evaluated
// as EvaluateCurve does. A curve index above 2 is logged and gives (0, 0, 0); keys whose count
// differs from the records' are dropped with a warning.
Vector3 Curve3Evaluate(int32_t type, float t, const float* records, uint32_t float_count,
                       int32_t curveIndex, const float* keys, uint32_t key_count);

}  // namespace tsr
