/*
 * Pins the values PiecewiseCurve::Evaluate gives inside segments of each shape, outside the
 * points, and for NaN, empty and very narrow curves.
 */
#include "audio/config/piecewise_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tsr {
namespace {

// The first point carries the shape and modifier under test, as these govern the segment that
// starts there. With x from 0 to 10, x = 5 is half way.
PiecewiseCurve TwoPoints(uint8_t shape, float y0, float y1, float modifier = 1.0f) {
  PiecewiseCurve curve;
  curve.points = {{0.0f, y0, modifier, shape}, {10.0f, y1, 1.0f, kCurveLinear}};
  return curve;
}

TEST(PiecewiseCurveTest, SegmentsFollowTheirShape) {
  struct Case {
    const char* what;
    PiecewiseCurve curve;
    float x;
    float expected;
  };
  // The s-curve at t = 0.25 gives 3 * 0.0625 - 2 * 0.015625 = 0.15625. The falling exponential
  // mirrors the rising one: (1 - 0.5) squared is 0.25, not 1 - 0.25. The logarithm starts slightly
  // below its first point and is not clamped to it.
  const Case cases[] = {
      {"linear middle", TwoPoints(kCurveLinear, 0, 1), 5.0f, 0.5f},
      {"below the first point", TwoPoints(kCurveLinear, 0, 1), -3.0f, 0.0f},
      {"NaN", TwoPoints(kCurveLinear, 0, 1), std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {"above the last point", TwoPoints(kCurveLinear, 0, 1), 11.0f, 1.0f},
      {"logarithm at its start", TwoPoints(kCurveLogarithm, 0, 1), 0.0f, -0.0597f},
      {"s-curve", TwoPoints(kCurveSCurve, 0, 1), 2.5f, 0.15625f},
      {"reciprocal", TwoPoints(kCurveReciprocal, 0, 1, 1.0f), 5.0f, 1.0f - 1.0f / 1.5f * 0.5f},
      {"exponential rising", TwoPoints(kCurveExponential, 0, 1, 2.0f), 5.0f, 0.25f},
      {"exponential falling", TwoPoints(kCurveExponential, 1, 0, 2.0f), 5.0f, 0.25f},
      {"shape 0 holds", TwoPoints(0, 0.3f, 1), 5.0f, 0.3f},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.x), c.expected, 1e-4f) << c.what;
}

TEST(PiecewiseCurveTest, PointCountsAndNarrowSegments) {
  PiecewiseCurve curve;
  // No points give 0, and a single point gives its value for every x.
  EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);
  curve.points = {{2.0f, 0.7f, 1.0f, kCurveLinear}};
  EXPECT_EQ(curve.Evaluate(-5.0f), 0.7f);
  // 0.000005 apart: the segment is held at its first point.
  curve.points = {{1.0f, 0.2f, 1.0f, kCurveLinear}, {1.000005f, 0.9f, 1.0f, kCurveLinear}};
  EXPECT_EQ(curve.Evaluate(1.000003f), 0.2f);
  // Three points pick the segment that holds x.
  curve.points = {{0.0f, 0.0f, 1.0f, kCurveLinear},
                  {1.0f, 1.0f, 1.0f, kCurveLinear},
                  {3.0f, 0.0f, 1.0f, kCurveLinear}};
  EXPECT_NEAR(curve.Evaluate(0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(curve.Evaluate(2.0f), 0.5f, 1e-6f);
  // x lies on the point two segments share, and both give 1 there.
  EXPECT_NEAR(curve.Evaluate(1.0f), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace tsr
