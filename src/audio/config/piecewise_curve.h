#pragma once
// A curve through points in ascending x; each point's shape says how its segment runs to the
// next point. Outside the points the curve holds the end values.

#include <cstdint>
#include <vector>

namespace tsr {

enum CurveShape : uint8_t {
  kCurveLinear = 1,
  kCurveSCurve = 2,
  kCurveLogarithm = 3,
  kCurveReciprocal = 4,
  kCurveExponential = 5,
};

struct PiecewiseCurvePoint {
  float x = 0.0f;
  float y = 0.0f;
  float modifier = 1.0f;  // the exponent of Exponential, the knee of Reciprocal
  uint8_t shape = kCurveLinear;
};

class PiecewiseCurve {
 public:
  // Points closer in x than this make a constant segment.
  static constexpr float kMinSegmentWidth = 0.00001f;

  float Evaluate(float x) const;

  std::vector<PiecewiseCurvePoint> points;
};

}  // namespace tsr
