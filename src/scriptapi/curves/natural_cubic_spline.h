#pragma once
// The natural cubic spline through a uniform point list: second derivatives vanish at both
// ends, the coefficients come from one tridiagonal solve and are kept per point.

#include <cstdint>

#include "scriptapi/curves/curve_uniform.h"
#include "system/containers/generic_array.h"
#include "system/math/math_types.h"

namespace tsr {

// Inside segment i at u in [0, 1]: points[i] + ((d u + c) u + b) u.
struct CubicSegment {
  Vector3 b;
  Vector3 c;
  Vector3 d;
};

template <typename T>
struct CubicSpline {
  GenericArray<CubicSegment> coefficients;
};

template <typename T>
class NaturalCubicSpline;

template <>
class NaturalCubicSpline<Vector3> : public CubicSpline<Vector3>, public CurveUniform<Vector3> {
 public:
  // Computes the coefficients first when they do not match the points. One point gives
  // itself, none (0, 0, 0).
  Vector3 Evaluate(float t);
  // Unit spacing between points; one record per point, the last one's c is 0.
  virtual void ComputeCoefficients();
};

}  // namespace tsr
