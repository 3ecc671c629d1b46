/*
 * Turns Bézier and Hermite splines into polylines. The two entry functions check the input, copy
 * it into a spline and pass that to AppendSegments, which has the segments subdivided one by one
 * into a reused buffer and joins them in the output. Subdivide does the halving for both kinds
 * through a callback that gives the curve point at a local parameter. All segments draw on one
 * evaluation budget; when it runs out, the points this call appended are removed.
 */
#include "scriptapi/curves/spline_tessellation.h"

namespace tsr {

namespace {

struct SubdivisionEntry {
  float t0;
  float t1;
  Vector3 a;  // the curve at t0
  Vector3 b;  // the curve at t1
};

// Squared distance of m from the line through a along b - a.
float DeviationSq(const Vector3& a, const Vector3& b, const Vector3& m) {
  Vector3 n;
  Vector3::Normalized(b - a, n);
  // For a = (0, 0, 0), b = (2, 0, 0) and m = (1, 1, 0), s is 1, the nearest point on the line is
  // (1, 0, 0) and the result is 1; a tolerance of 0.5, squared 0.25, would split that piece.
  const float s = (Dot(n, m) - Dot(n, a)) / Dot(n, n);
  return LengthSq(m - (a + n * s));
}

// Takes one curve point from the budget, when there is one; false when it is spent.
bool TakeEvaluation(uint32_t* evaluations_left) {
  if (evaluations_left == nullptr) return true;
  if (*evaluations_left == 0) return false;
  --*evaluations_left;
  return true;
}

// The stack and the output grow with use rather than by maxPoints up front: maxPoints comes
// from scripts, and most segments need a handful of entries.
template <typename CurveAt>
uint32_t Subdivide(const CurveAt& curve_at, GenericArray<Vector3>& out, uint32_t max_points,
                   float tol_sq, uint32_t* evaluations_left) {
  // Returning 0 can only mean a spent budget, since a finished segment has at least its start and
  // end.
  if (!TakeEvaluation(evaluations_left) || !TakeEvaluation(evaluations_left)) return 0;
  const Vector3 start = curve_at(0.0f);
  const Vector3 finish = curve_at(1.0f);
  out.Clear();
  out.Push(start);
  GenericArray<SubdivisionEntry> stack;
  stack.Push({0.0f, 1.0f, start, finish});
  Vector3 end = finish;
  while (!stack.IsEmpty()) {
    // One slot is held back for the end point: with max_points 2 the loop stops at once and the
    // result is start and finish.
    if (out.Count() >= max_points - 1) break;  // the output is full
    if (stack.Count() >= max_points - 1) {
      // Too deep: the segment becomes its chord.
      while (out.Count() > 1) out.PopBack();
      end = finish;
      break;
    }
    if (!TakeEvaluation(evaluations_left)) return 0;
    const SubdivisionEntry piece = stack.Back();
    stack.PopBack();
    const float tm = piece.t0 + (piece.t1 - piece.t0) * 0.5f;
    const Vector3 m = curve_at(tm);
    if (DeviationSq(piece.a, piece.b, m) >= tol_sq) {
      // The later half goes in first so that the earlier one is popped next and points come out in
      // curve order. If the whole splits once and both halves are flat, the output holds the
      // points at 0, 0.25, 0.75 and 1 after five evaluations; the split point at 0.5 is not
      // emitted.
      stack.Push({tm, piece.t1, m, piece.b});
      stack.Push({piece.t0, tm, piece.a, m});
    } else {
      out.Push(m);
    }
    end = piece.b;
  }
  out.Push(end);
  return out.Count();
}

template <typename Spline>
TessellationResult AppendSegments(const Spline& spline, uint32_t max_points, float tol_sq,
                                  uint32_t max_evaluations, GenericArray<Vector3>& output) {
  // The array may already hold points from before the call, and the rollback must stop there.
  const uint32_t kept = output.Count();
  uint32_t evaluations_left = max_evaluations;
  GenericArray<Vector3> buffer;
  uint32_t m = 0;
  for (int32_t i = 0; i < spline.segmentCount; ++i) {
    // max_points applies to each segment separately, the evaluation budget to all of them
    // together.
    m = spline.TessellateSegment(i, buffer, max_points, tol_sq, &evaluations_left);
    if (m == 0) {
      while (output.Count() > kept) output.PopBack();
      return TessellationResult::kOverBudget;
    }
    // Each segment's last point is the next one's first.
    for (uint32_t k = 0; k + 1 < m; ++k) output.Push(buffer[k]);
  }
  // The last segment has no successor to supply its end: two segments of four points append 3 + 3
  // + 1 = 7.
  if (m > 0) output.Push(buffer[m - 1]);
  return TessellationResult::kDone;
}

bool AcceptsSpline(uint32_t point_count, int32_t max_points) {
  return point_count >= 2 && max_points >= 2;
}

}  // namespace

// Only points[i] has weight at tau 0 and only points[i + 1] at tau 1, so neighbouring segments
// meet in one point and AppendSegments can drop the duplicate.
Vector3 BezierSpline::SegmentPoint(int32_t segment, float tau) const {
  const uint32_t i = static_cast<uint32_t>(segment);
  const float v = 1.0f - tau;
  return points[i] * (v * v * v) + controls[2 * i] * (3.0f * tau * v * v) +
         controls[2 * i + 1] * (3.0f * tau * tau * v) + points[i + 1] * (tau * tau * tau);
}

uint32_t BezierSpline::TessellateSegment(int32_t segment, GenericArray<Vector3>& out,
                                         uint32_t maxPoints, float tolSq,
                                         uint32_t* evaluations_left) const {
  return Subdivide([this, segment](float tau) { return SegmentPoint(segment, tau); }, out,
                   maxPoints, tolSq, evaluations_left);
}

// Tangents are derivatives by the local tau, not by the whole spline's parameter. At tau 0.5 the
// weights are 0.5, 0.125, 0.5 and -0.125.
Vector3 HermiteSpline::SegmentPoint(int32_t segment, float tau) const {
  const uint32_t i = static_cast<uint32_t>(segment);
  const float tau2 = tau * tau;
  const float tau3 = tau2 * tau;
  return points[i] * (2.0f * tau3 - 3.0f * tau2 + 1.0f) + tangents[i] * (tau3 - 2.0f * tau2 + tau) +
         points[i + 1] * (3.0f * tau2 - 2.0f * tau3) + tangents[i + 1] * (tau3 - tau2);
}

uint32_t HermiteSpline::TessellateSegment(int32_t segment, GenericArray<Vector3>& out,
                                          uint32_t maxPoints, float tolSq,
                                          uint32_t* evaluations_left) const {
  return Subdivide([this, segment](float tau) { return SegmentPoint(segment, tau); }, out,
                   maxPoints, tolSq, evaluations_left);
}

TessellationResult TessellateBezier(const Vector3* points, uint32_t point_count,
                                    const Vector3* controls, uint32_t control_count,
                                    float tolerance, int32_t maxPoints, uint32_t max_evaluations,
                                    GenericArray<Vector3>& output) {
  // AcceptsSpline runs first, so point_count - 1 cannot wrap at zero. Three points need four
  // controls.
  if (!AcceptsSpline(point_count, maxPoints) || control_count < 2 * (point_count - 1)) {
    return TessellationResult::kRefused;
  }
  BezierSpline spline;
  spline.SetPoints(points, point_count);
  spline.controls.Reserve(control_count);
  for (uint32_t i = 0; i < control_count; ++i) spline.controls.Push(controls[i]);
  return AppendSegments(spline, static_cast<uint32_t>(maxPoints), tolerance * tolerance,
                        max_evaluations, output);
}

TessellationResult TessellateHermite(const Vector3* points, uint32_t point_count,
                                     const Vector3* tangents, uint32_t tangent_count,
                                     float tolerance, int32_t maxPoints, uint32_t max_evaluations,
                                     GenericArray<Vector3>& output) {
  if (!AcceptsSpline(point_count, maxPoints) || tangent_count < point_count) {
    return TessellationResult::kRefused;
  }
  HermiteSpline spline;
  spline.SetPoints(points, point_count);
  spline.tangents.Reserve(point_count);
  // The last segment reads tangents n - 2 and n - 1, so later ones are not copied.
  for (uint32_t i = 0; i < point_count; ++i) spline.tangents.Push(tangents[i]);
  return AppendSegments(spline, static_cast<uint32_t>(maxPoints), tolerance * tolerance,
                        max_evaluations, output);
}

}  // namespace tsr
