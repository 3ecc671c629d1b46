#pragma once
// Projection of points between the world and a camera's screen.

#include "system/geometry/camera_projection.h"
#include "system/math/math_types.h"

namespace tsr {

class Camera {
 public:
  // out = {screen x, screen y, depth}. A point behind the camera gets a
  // negative depth; an axis whose projection is not finite lands on the
  // viewport's centre and sets the depth to -1.
  static void WorldToScreen(Vector3& out, const Matrix34& camera, const Matrix44& view_projection,
                            float viewport_x, float viewport_y, float width, float height,
                            const Vector3& world);

  // The ray through a screen point: origin and unit direction, both zero for
  // an empty viewport. `projection_kind` is a CameraProjectionKind.
  static void ScreenToWorld(const Matrix34& camera, const Matrix44& projection,
                            uint32_t projection_kind, float tan_up, float tan_down, float width,
                            float height, float screen_x, float screen_y, Vector3& origin,
                            Vector3& direction);

  // Builds the projection matrix of the settings into `out`; an unknown
  // projection kind leaves it unchanged.
  static void GetViewProjection(const CameraProjection& settings, Matrix44& out, float aspect,
                                bool reversed_depth);
};

}  // namespace tsr
