/*
 * Evaluates the cubic of one segment of a uniform point list, shaped by the points on either side.
 */
#include "scriptapi/curves/curve_uniform.h"

namespace tsr {

Vector3 EvaluateUniformCubic(const CurveUniform<Vector3>& curve, float t) {
  const uint32_t n = curve.points.Count();
  if (n == 0) return {0.0f, 0.0f, 0.0f};
  if (n == 1) return curve.points[0];
  int32_t segment = 0;
  float u = 0.0f;
  curve.Locate(t, &segment, &u);
  const uint32_t i = static_cast<uint32_t>(segment);
  const Vector3& p1 = curve.points[i];
  const Vector3& p2 = curve.points[i + 1];
  // The end segments lack an outer neighbour, so the end point stands in for it.
  const Vector3& p0 = i == 0 ? p1 : curve.points[i - 1];
  const Vector3& p3 = i + 2 >= n ? p2 : curve.points[i + 2];
  // The sum below is p1 at u = 0 and p2 at u = 1.
  const Vector3 a = (p3 - p2) - (p0 - p1);
  const Vector3 b = (p0 - p1) - a;
  const Vector3 c = p2 - p0;
  return a * (u * u * u) + b * (u * u) + c * u + p1;
}

}  // namespace tsr
