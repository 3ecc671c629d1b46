#include "host/render/host_render_view.h"

#include <algorithm>
#include <cmath>

namespace tsr {
namespace {

// The plane through `point` whose normal points into the frustum.
Plane InwardPlane(const Vector3& normal, const Vector3& point) {
  Vector3 n = normal;
  n.Normalize();
  return {n, -Dot(n, point)};
}

}  // namespace

HostRenderView::HostRenderView() {
  // Near draws within 5 units; the host has no shadow, rain or wetness targets.
  near_threshold = DistanceValue(5.0f);
  far_batch_distance = DistanceValue(60.0f);
  // Decals are drawn as far as they can be seen at all.
  decal_limit = DistanceValue(100.0f);
}

void HostRenderView::SetCamera(const SceneCamera& camera, uint32_t width, uint32_t height) {
  const Matrix33& axes = camera.world.axes;
  camera_position = camera.world.position;
  camera_forward = axes.forward;
  const float tan_y = std::tan(camera.vertical_fov * 0.5f);
  const float tan_x = tan_y * static_cast<float>(width) / static_cast<float>(std::max(height, 1u));
  // Pixels a unit covers at distance 1, so that size / distance x this is a size on screen.
  pixel_size_factor = static_cast<float>(height) * 0.5f / tan_y;
  const Vector3& eye = camera.world.position;
  planes[0] = InwardPlane(axes.forward, eye + axes.forward * camera.near_plane);
  planes[1] = InwardPlane(axes.forward * -1.0f, eye + axes.forward * camera.far_plane);
  planes[2] = InwardPlane(axes.forward * tan_x + axes.right, eye);  // left
  planes[3] = InwardPlane(axes.forward * tan_x - axes.right, eye);  // right
  planes[4] = InwardPlane(axes.forward * tan_y + axes.up, eye);     // bottom
  planes[5] = InwardPlane(axes.forward * tan_y - axes.up, eye);     // top
  plane_mask = kAllViewPlanes;
  shadow_planes = planes;
  shadow_plane_mask = kAllViewPlanes;
}

uint16_t HostRenderView::DistanceValue(float distance) {
  return static_cast<uint16_t>(std::clamp(distance * kHostDistanceScale, 0.0f, 65535.0f));
}

}  // namespace tsr
