/*
 * Paints a simple picture of a world camera into its viewport: a vertical colour gradient as the
 * sky, then a grid on the plane y = 0. The sky pass also resets the depth, so it has to run before
 * the grid. Grid lines go from world to camera space, are cut at the near plane, projected to
 * pixels and cut again at the viewport's edges. The surviving segments are drawn together in one
 * call.
 */
#include "host/render/world_camera_painter.h"

#include <algorithm>
#include <vector>

#include "entity_runtime/world/world_bookkeeping.h"
#include "platform/render/software_rasterizer.h"
#include "platform/render/software_renderer.h"
#include "visual/device/render_context.h"

namespace tsr {
namespace {

uint32_t Mix(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float from = static_cast<float>((a >> shift) & 0xFF);
    const float to = static_cast<float>((b >> shift) & 0xFF);
    out |= static_cast<uint32_t>(from + (to - from) * t + 0.5f) << shift;
  }
  return out;
}

// Dot products with the axes replace a matrix inverse, which holds as long as the axes are
// perpendicular and of unit length.
Vector3 ToCameraSpace(const Matrix34& camera, const Vector3& world) {
  const Vector3 d = world - camera.position;
  return {Dot(d, camera.axes.right), Dot(d, camera.axes.up), Dot(d, camera.axes.forward)};
}

// Cuts the segment to the viewport (Liang-Barsky): the picture stays inside the widget when it is
// painted straight onto the screen. False when nothing of it is inside.
bool ClipToViewport(const RenderViewport& viewport, RasterVertex& p, RasterVertex& q) {
  const float dx = q.x - p.x;
  const float dy = q.y - p.y;
  const float dz = q.z - p.z;
  // Each row pairs a direction with the room left: a point at t is inside while direction * t <=
  // room. From x = -50 to 50 with the left edge at 0, the first row is {-100, -50}, so the segment
  // enters at t = 0.5, where x is 0. The right and bottom limits are the last pixel, hence the
  // minus one.
  const float edges[4][2] = {
      {-dx, p.x - static_cast<float>(viewport.x)},
      {dx, static_cast<float>(viewport.x + viewport.width) - 1.0f - p.x},
      {-dy, p.y - static_cast<float>(viewport.y)},
      {dy, static_cast<float>(viewport.y + viewport.height) - 1.0f - p.y},
  };
  float enter = 0.0f;
  float leave = 1.0f;
  for (const auto& [direction, room] : edges) {
    // The segment runs parallel to this edge: it is either wholly outside it or not limited by it,
    // and dividing by zero is avoided.
    if (direction == 0.0f) {
      if (room < 0.0f) return false;
      continue;
    }
    const float t = room / direction;
    if (direction < 0.0f) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
  }
  if (enter > leave) return false;
  // Both new ends are measured from the old start, so it is saved before p is overwritten.
  const RasterVertex from = p;
  p = {from.x + dx * enter, from.y + dy * enter, from.z + dz * enter, from.color};
  q = {from.x + dx * leave, from.y + dy * leave, from.z + dz * leave, from.color};
  return true;
}

}  // namespace

// An unknown camera or an empty viewport paints nothing, not even the sky.
void WorldCameraPainter::RenderCamera(ScreenView* view, WorldBookkeeping& world, int32_t camera,
                                      int32_t mode, const WorldCameraParameters& parameters) {
  const WorldCamera* record = world.GetCamera(camera);
  const RenderViewport viewport = GetRenderContext().GetViewport(parameters.context);
  if (record == nullptr || viewport.width <= 0 || viewport.height <= 0) return;
  PaintSky(viewport);
  PaintGrid(viewport, *record, parameters.view_projection);
}

void WorldCameraPainter::PaintSky(const RenderViewport& viewport) {
  for (int32_t row = 0; row < viewport.height; ++row) {
    // Runs from 0 in the top row to 1 in the bottom one; the minimum of 1 avoids dividing by zero
    // when the viewport is a single row high.
    const float t = static_cast<float>(row) / static_cast<float>(std::max(1, viewport.height - 1));
    const TargetRect line{viewport.x, viewport.y + row, viewport.x + viewport.width,
                          viewport.y + row + 1};
    renderer_.ClearRect(line, Mix(kSkyTop, kSkyHorizon, t));
  }
  const float far = 1.0f;
  renderer_.Clear(0, kClearDepth, nullptr, &far);
}

void WorldCameraPainter::PaintGrid(const RenderViewport& viewport, const WorldCamera& camera,
                                   const Matrix44& view_projection) {
  const float near = std::max(camera.projection.nearDistance, 0.05f);
  // A camera-space point in viewport pixels.
  const auto to_pixels = [&](const Vector3& local) {
    Vector4 clip;
    view_projection.TransformVector4({local.x, local.y, local.z, 1.0f}, clip);
    const float w = clip.w != 0.0f ? clip.w : 1.0f;
    // The upper limit keeps the grid's depth below the 1.0 that PaintSky clears to.
    const float depth = std::clamp(clip.z / w, 0.0f, 0.999f);
    return RasterVertex{static_cast<float>(viewport.x) +
                            (clip.x / w + 1.0f) * 0.5f * static_cast<float>(viewport.width),
                        static_cast<float>(viewport.y) +
                            (1.0f - clip.y / w) * 0.5f * static_cast<float>(viewport.height),
                        depth, kGridColour};
  };
  std::vector<RasterVertex> lines;
  const auto add_line = [&](const Vector3& from, const Vector3& to) {
    Vector3 a = ToCameraSpace(camera.transform, from);
    Vector3 b = ToCameraSpace(camera.transform, to);
    // Cut the segment at the near plane; a segment wholly behind it is not seen.
    if (a.z < near && b.z < near) return;
    if (a.z < near || b.z < near) {
      // Exactly one end is behind the plane here, so the divisor can't be zero. With near = 1, a.z
      // = -1 and b.z = 3, t is 0.5. The cut must come before the projection, because dividing by w
      // gives no meaningful pixel for a point behind the camera.
      const float t = (near - a.z) / (b.z - a.z);
      const Vector3 cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, near};
      (a.z < near ? a : b) = cut;
    }
    RasterVertex p = to_pixels(a);
    RasterVertex q = to_pixels(b);
    if (ClipToViewport(viewport, p, q)) {
      lines.push_back(p);
      lines.push_back(q);
    }
  };
  // Each step adds two lines, one along z and one along x, spanning the full extent on both sides
  // of the origin.
  for (float at = -kGridExtent; at <= kGridExtent; at += kGridSpacing) {
    add_line({at, 0.0f, -kGridExtent}, {at, 0.0f, kGridExtent});
    add_line({-kGridExtent, 0.0f, at}, {kGridExtent, 0.0f, at});
  }
  if (!lines.empty()) renderer_.DrawLines(lines.data(), static_cast<uint32_t>(lines.size()));
}

}  // namespace tsr
