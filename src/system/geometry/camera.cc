/*
 * Maps points between world space and a viewport and builds the projection matrices used for it.
 * WorldToScreen first moves the point into camera space, so the matrix it takes must be a
 * projection as GetViewProjection builds it, without the camera's transform. ScreenToWorld goes
 * the other way and turns a pixel into a ray. Nothing is stored between calls: camera, matrix and
 * viewport come in as arguments.
 */
#include "system/geometry/camera.h"

#include <cmath>

namespace tsr {
namespace {

// The dot products undo the camera's rotation only while its three axes are perpendicular and of
// unit length.
Vector3 ToCameraSpace(const Matrix34& camera, const Vector3& world) {
  const Vector3 d = world - camera.position;
  return {Dot(d, camera.axes.right), Dot(d, camera.axes.up), Dot(d, camera.axes.forward)};
}

void SetPerspectiveOffCentre(const CameraProjection& s, float aspect, bool reversed,
                             Matrix44& out) {
  // The aspect ratio widens the left and right tangents: with aspect 2, no correction and both
  // tangents 0.5, sx is 2 / (2 * 1) = 1.
  const float sx = 2.0f / ((aspect + s.aspectCorrection) * (s.tanLeft + s.tanRight));
  const float sy = 2.0f / (s.tanUp + s.tanDown);
  const float ox = (s.tanLeft - s.tanRight) / (s.tanRight + s.tanLeft);
  const float oy = -(s.tanDown - s.tanUp) / (s.tanUp + s.tanDown);
  Matrix44 built;
  if (reversed) {
    built.SetPerspectiveTanAlt(sx, sy, s.nearDistance, s.farDistance, ox, oy, out);
  } else {
    built.SetPerspectiveTan(sx, sy, s.nearDistance, s.farDistance, ox, oy, out);
  }
}

}  // namespace

void Camera::WorldToScreen(Vector3& out, const Matrix34& camera, const Matrix44& view_projection,
                           float viewport_x, float viewport_y, float width, float height,
                           const Vector3& world) {
  const Vector3 local = ToCameraSpace(camera, world);
  Vector4 clip;
  view_projection.TransformVector4({local.x, local.y, std::fabs(local.z), 1.0f}, clip);
  float x = clip.x;
  float y = clip.y;
  float depth = clip.z;
  if (clip.w != 0.0f) {
    x /= clip.w;
    y /= clip.w;
    // The depth was taken unsigned; the sign of local z tells what lies
    // behind the camera. Zero counts as in front, so nothing divides by 0.
    depth /= local.z < 0.0f ? -clip.w : clip.w;
  }
  if (!std::isfinite(x)) {
    x = 0.0f;
    depth = -1.0f;
  }
  if (!std::isfinite(y)) {
    y = 0.0f;
    depth = -1.0f;
  }
  // Maps -1..1 to pixels, with y turned to point down: in an 800 by 600 viewport at 0, 0 an x of
  // 0.5 gives 600 and a y of 0.5 gives 150.
  out = {(x + 1.0f) * width * 0.5f + viewport_x, (1.0f - y) * height * 0.5f + viewport_y, depth};
}

void Camera::ScreenToWorld(const Matrix34& camera, const Matrix44& projection,
                           uint32_t projection_kind, float tan_up, float tan_down, float width,
                           float height, float screen_x, float screen_y, Vector3& origin,
                           Vector3& direction) {
  if (width == 0.0f || height == 0.0f) {
    origin = {0.0f, 0.0f, 0.0f};
    direction = {0.0f, 0.0f, 0.0f};
    return;
  }
  const Matrix33& axes = camera.axes;
  if (projection_kind == kCameraProjectionOrthographic) {
    const float s = (tan_up + tan_down) / height;  // world units per pixel
    origin = camera.position + axes.right * ((screen_x - width * 0.5f) * s) -
             axes.up * ((screen_y - height * 0.5f) * s);
    direction = axes.forward;
  } else {
    origin = camera.position;
    // The pixel becomes a value in -1..1, and dividing by the matrix scale makes it a slope per
    // unit of forward: pixel 600 of 800 is 0.5, which a scale of 2 turns into 0.25 along right.
    direction = axes.right * ((2.0f * screen_x / width - 1.0f) / projection.At(0, 0)) +
                axes.up * ((1.0f - 2.0f * screen_y / height) / projection.At(1, 1)) + axes.forward;
  }
  direction.NormalizeSize();
}

void Camera::GetViewProjection(const CameraProjection& settings, Matrix44& out, float aspect,
                               bool reversed_depth) {
  const CameraProjection& s = settings;
  Matrix44 built;
  if (s.projectionKind == kCameraProjectionPerspective) {
    if (s.symmetric) {
      // Angles add up where tangents do not: tangents 1 and 1 give 45 + 45 = 90 degrees.
      const float fov_y = std::atan(s.tanUp) + std::atan(s.tanDown);
      built.SetPerspective(fov_y, aspect, s.nearDistance, s.farDistance, reversed_depth, out);
    } else {
      SetPerspectiveOffCentre(s, aspect, reversed_depth, out);
    }
  } else if (s.projectionKind == kCameraProjectionOrthographic) {
    const float height = s.tanUp + s.tanDown;
    const float width = height * aspect;
    if (reversed_depth) {
      built.SetOrthographicAlt(width, height, s.nearDistance, s.farDistance, out);
    } else {
      built.SetOrthographic(width, height, s.nearDistance, s.farDistance, out);
    }
  }
}

}  // namespace tsr
