#include "audio/config/piecewise_curve.h"

#include <cmath>

namespace tsr {
namespace {

// The eased position in a segment, 0 at its start and 1 at its end; an unknown shape holds
// the segment at its start.
float Ease(const PiecewiseCurvePoint& from, const PiecewiseCurvePoint& to, float t) {
  const float f = from.modifier;
  switch (from.shape) {
    case kCurveLinear:
      return t;
    case kCurveSCurve:
      return 3.0f * t * t - 2.0f * t * t * t;
    case kCurveLogarithm:
      return 0.2f * std::log(t + 0.005f) + 1.0f;
    case kCurveReciprocal:
      return 1.0f - f / (f + t) * (1.0f - t);
    case kCurveExponential:
      return from.y >= to.y ? 1.0f - std::pow(1.0f - t, f) : std::pow(t, f);
    default:
      return 0.0f;
  }
}

}  // namespace

float PiecewiseCurve::Evaluate(float x) const {
  const size_t n = points.size();
  if (n == 0) return 0.0f;
  if (n == 1) return points[0].y;
  if (!(x >= points[0].x)) return points[0].y;  // NaN included
  if (x > points[n - 1].x) return points[n - 1].y;
  size_t k = 0;
  if (n > 2) {
    for (size_t i = 0; i + 1 < n && x > points[i].x; ++i) k = i;
  }
  const PiecewiseCurvePoint& from = points[k];
  const PiecewiseCurvePoint& to = points[k + 1];
  const float width = to.x - from.x;
  const float t = std::fabs(width) >= kMinSegmentWidth ? (x - from.x) / width : 0.0f;
  return from.y + Ease(from, to, t) * (to.y - from.y);
}

}  // namespace tsr
