/*
 * Composes, builds and tests affine frames of three axis rows and a position, applied to row
 * vectors as v * axes + position. Composition and planes share one row-times-axes helper.
 * SetDirectionUp and FromDirection replace the axes and leave the position as it was.
 */
#include <cmath>

#include "system/math/math_types.h"
#include "system/math/transform_math.h"

namespace tsr {
namespace {

// Row vector times the 3x3 part.
Vector3 TimesAxes(const Vector3& v, const Matrix33& m) {
  return m.right * v.x + m.up * v.y + m.forward * v.z;
}

Vector3 NormalizedOrSmall(const Vector3& v) {
  Vector3 out;
  Vector3::Normalized(v, out);
  return out;
}

}  // namespace

void Matrix34::SetIdentity() {
  axes.SetIdentity();
  position = {0.0f, 0.0f, 0.0f};
}

// The result applies b first, then a.
void Matrix34::Multiply(Matrix34& out, const Matrix34& a, const Matrix34& b) {
  // Into a temporary first: out may be a or b.
  const Matrix34 result = {{TimesAxes(b.axes.right, a.axes), TimesAxes(b.axes.up, a.axes),
                            TimesAxes(b.axes.forward, a.axes)},
                           TimesAxes(b.position, a.axes) + a.position};
  out = result;
}

void Matrix34::FromPosition(const Vector3& p) {
  axes.SetIdentity();
  position = p;
}

bool Matrix34::IsIdentity() const {
  return axes.right.x == 1.0f && axes.right.y == 0.0f && axes.right.z == 0.0f &&
         axes.up.x == 0.0f && axes.up.y == 1.0f && axes.up.z == 0.0f && axes.forward.x == 0.0f &&
         axes.forward.y == 0.0f && axes.forward.z == 1.0f && position.x == 0.0f &&
         position.y == 0.0f && position.z == 0.0f;
}

// Each dot product is divided by one row's length only, so 0.001 is a limit on the cosine just
// when the other row has unit length. A zero forward passes with scale 0; scales_sq is written
// only on success.
bool Matrix34::IsOrthogonal(Vector3* scales_sq) const {
  const Vector3& r0 = axes.right;
  const Vector3& r1 = axes.up;
  const Vector3& r2 = axes.forward;
  const float d0 = LengthSq(r0);
  const float d1 = LengthSq(r1);
  if (d0 == 0.0f || d1 == 0.0f) return false;
  const float inv0 = FastInvSqrt(d0);
  const float inv1 = FastInvSqrt(d1);
  // Written as "below" so that a NaN fails the test.
  if (!(inv0 * std::fabs(Dot(r1, r0)) < 0.001f)) return false;
  if (!(inv0 * std::fabs(Dot(r2, r0)) < 0.001f)) return false;
  if (!(inv1 * std::fabs(Dot(r1, r2)) < 0.001f)) return false;
  if (scales_sq != nullptr) *scales_sq = {d0, d1, LengthSq(r2)};
  return true;
}

void Matrix34::SetDirectionUp() {
  const Vector3 dir = axes.forward;
  const Vector3 up = axes.up;
  axes.FromDirectionAndUp(dir, up);
}

void Matrix34::FromDirection(const Vector3& d) {
  Matrix33& m = axes;
  // Comparing y with z keeps a nonzero d from being parallel to the reference axis: (0, 0, 1)
  // takes the second branch and gives up (0, 1, 0), forward (-1, 0, 0).
  if (std::fabs(d.y) >= std::fabs(d.z)) {
    m.forward = NormalizedOrSmall({-d.x * d.z, -d.y * d.z, d.x * d.x + d.y * d.y});
    m.up = NormalizedOrSmall(Cross(m.forward, d));
  } else {
    m.up = NormalizedOrSmall({-d.x * d.y, d.x * d.x + d.z * d.z, -d.y * d.z});
    m.forward = NormalizedOrSmall(Cross(d, m.up));
  }
  // Stored as given, so d must have unit length for the axes to be orthonormal.
  m.right = d;
}

// With orthonormal axes this fits planes written as Dot(normal, p) = distance: normal (0, 1, 0)
// and distance 2, moved by position (0, 3, 0) without rotation, give distance 5.
void Matrix34::TransformPlane(const Plane& plane, Plane& out) const {
  const float distance = plane.distance;
  out.normal = TimesAxes(plane.normal, axes);
  out.distance = Dot(out.normal, position) + distance;
}

// Both inputs need orthonormal axes, as neither the product nor the quaternion conversion removes
// scale.
void Matrix34::GetRelativeRotationVector(const Matrix34& a, Vector3& out, const Matrix34& b) {
  Matrix34 relative;
  MultiplyTransforms(a, relative, b);
  Quaternion q;
  q.FromMatrix33(relative.axes);
  q.ToRotationVector(out);
}

}  // namespace tsr
