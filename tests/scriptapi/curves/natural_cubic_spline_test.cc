// The natural cubic spline's coefficients against a direct solve of the same tridiagonal
// system, and the spline passing through its points.

#include "scriptapi/curves/natural_cubic_spline.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

namespace tsr {
namespace {

// Builds one spline from seven uneven 3D points and compares its float coefficients with an
// independent solve in double. Component reduces a vector to one number, any axis other than 0 or
// 1 meaning z, so one scalar matrix serves all three axes and only the right-hand side changes.
// Points are set before coefficients are computed, and evaluation comes last.
float Component(const Vector3& v, int axis) {
  return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

TEST(NaturalCubicSplineTest, CoefficientsSolveTheNaturalEndSystem) {
  const Vector3 points[] = {{0, 0, 1}, {1, 3, -1}, {2, -1, 4}, {4, 2, 0},
                            {5, 5, 2}, {7, 0, -3}, {8, 1, 1}};
  const int n = static_cast<int>(std::size(points));
  const int k = n - 1;
  NaturalCubicSpline<Vector3> spline;
  spline.SetPoints(points, n);
  spline.ComputeCoefficients();
  ASSERT_EQ(spline.coefficients.Count(), static_cast<uint32_t>(n));

  // c[i-1] + 4 c[i] + c[i+1] = 3 ((P[i+1] - P[i]) - (P[i] - P[i-1])), c[0] = c[k] = 0.
  Eigen::MatrixXd system = Eigen::MatrixXd::Zero(k - 1, k - 1);
  for (int row = 0; row < k - 1; ++row) {
    system(row, row) = 4.0;
    if (row > 0) system(row, row - 1) = 1.0;
    // Row 0 stands for point 1. The end rows lack a neighbour because c[0] and c[k] are zero and
    // drop out.
    if (row + 1 < k - 1) system(row, row + 1) = 1.0;
  }
  for (int axis = 0; axis < 3; ++axis) {
    Eigen::VectorXd r(k - 1);
    for (int i = 1; i < k; ++i) {
      const double before = Component(points[i], axis) - Component(points[i - 1], axis);
      const double after = Component(points[i + 1], axis) - Component(points[i], axis);
      // For x at i = 3 the steps are 2 and 1, so r(2) = 3 * (1 - 2) = -3.
      r(i - 1) = 3.0 * (after - before);
    }
    const Eigen::VectorXd inner = system.colPivHouseholderQr().solve(r);
    Eigen::VectorXd c = Eigen::VectorXd::Zero(n);
    c.segment(1, k - 1) = inner;
    for (int i = 0; i < n; ++i) {
      const CubicSegment& s = spline.coefficients[static_cast<uint32_t>(i)];
      EXPECT_NEAR(Component(s.c, axis), c(i), 1e-4) << "c, axis " << axis << ", point " << i;
      // The last point has a c but starts no segment; going on would read points[7], past the end.
      if (i == k) continue;
      const double delta = Component(points[i + 1], axis) - Component(points[i], axis);
      // Follows from b + c + d = delta, which makes the segment end on the next point.
      EXPECT_NEAR(Component(s.b, axis), delta - (2.0 * c(i) + c(i + 1)) / 3.0, 1e-4)
          << "b, axis " << axis << ", segment " << i;
      EXPECT_NEAR(Component(s.d, axis), (c(i + 1) - c(i)) / 3.0, 1e-4)
          << "d, axis " << axis << ", segment " << i;
    }
  }

  // The spline runs through every point at t = i / k.
  for (int i = 0; i < n; ++i) {
    const Vector3 at = spline.Evaluate(static_cast<float>(i) / static_cast<float>(k));
    EXPECT_NEAR(at.x, points[i].x, 1e-4f) << i;
    EXPECT_NEAR(at.y, points[i].y, 1e-4f) << i;
    EXPECT_NEAR(at.z, points[i].z, 1e-4f) << i;
  }
}

}  // namespace
}  // namespace tsr
