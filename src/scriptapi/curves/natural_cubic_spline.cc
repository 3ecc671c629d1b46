/*
 * Computes and evaluates a natural cubic spline over uniformly spaced points. Evaluate fills the
 * coefficients when needed, lets Locate turn t into a segment and a local u, and evaluates that
 * segment's cubic.
 */
#include "scriptapi/curves/natural_cubic_spline.h"

namespace tsr {

void NaturalCubicSpline<Vector3>::ComputeCoefficients() {
  const uint32_t n = points.Count();
  coefficients.Clear();
  coefficients.Reserve(n);
  for (uint32_t i = 0; i < n; ++i) coefficients.Push(CubicSegment{});
  if (n < 2) return;
  const uint32_t k = n - 1;
  // Scratch of the elimination on the heap: the point count comes from scripts.
  GenericArray<float> mu;
  GenericArray<Vector3> z;
  mu.Reserve(k);
  z.Reserve(k);
  mu.Push(0.0f);
  z.Push(Vector3{0.0f, 0.0f, 0.0f});
  // Each step eliminates c[i - 1] from c[i - 1] + 4 c[i] + c[i + 1] = r; the zeros pushed first
  // fix c[0] at 0.
  for (uint32_t i = 1; i < k; ++i) {
    const Vector3 r = ((points[i + 1] - points[i]) - (points[i] - points[i - 1])) * 3.0f;
    const float l = 4.0f - mu[i - 1];
    mu.Push(1.0f / l);
    z.Push((r - z[i - 1]) * (1.0f / l));
  }
  // Runs backwards because each c needs the next one. For points 0, 1, 0 in one coordinate, z[1]
  // is -6 / 4 = -1.5, so c is 0, -1.5, 0 and the first segment gets b = 1.5 and d = -0.5.
  for (uint32_t i = k; i-- > 0;) {
    coefficients[i].c = z[i] - coefficients[i + 1].c * mu[i];
  }
  for (uint32_t i = 0; i < k; ++i) {
    CubicSegment& segment = coefficients[i];
    const Vector3& c_next = coefficients[i + 1].c;
    segment.b = (points[i + 1] - points[i]) - (segment.c * 2.0f + c_next) * (1.0f / 3.0f);
    segment.d = (c_next - segment.c) * (1.0f / 3.0f);
  }
}

Vector3 NaturalCubicSpline<Vector3>::Evaluate(float t) {
  const uint32_t n = points.Count();
  if (n == 0) return {0.0f, 0.0f, 0.0f};
  if (n == 1) return points[0];
  // Only the counts are compared, so replacing the points by as many others calls for an explicit
  // ComputeCoefficients.
  if (coefficients.Count() != n) ComputeCoefficients();
  int32_t segment = 0;
  float u = 0.0f;
  Locate(t, &segment, &u);
  const CubicSegment& s = coefficients[static_cast<uint32_t>(segment)];
  return points[static_cast<uint32_t>(segment)] + ((s.d * u + s.c) * u + s.b) * u;
}

}  // namespace tsr
