#pragma once
// WorldCameraPainter: the host's world camera renderer until meshes render: it paints a sky
// gradient over the viewport and a ground grid on the plane y = 0 seen through the camera's
// view-projection, into whatever the software renderer has bound.
//
//   WorldCameraPainter painter(renderer);
//   SetWorldCameraRenderer(&painter);

#include <cstdint>

#include "visual/render/world_camera_renderer.h"

namespace tsr {

class SoftwareRenderer;
struct RenderViewport;
struct WorldCamera;

class WorldCameraPainter : public WorldCameraRenderer {
 public:
  // Grid lines run every kGridSpacing units out to kGridExtent from the origin.
  static constexpr float kGridSpacing = 2.0f;
  static constexpr float kGridExtent = 40.0f;
  static constexpr uint32_t kSkyTop = 0xFF2E5C9Au;
  static constexpr uint32_t kSkyHorizon = 0xFFB8D4EAu;
  static constexpr uint32_t kGridColour = 0xFF3E6B3Au;

  explicit WorldCameraPainter(SoftwareRenderer& renderer) : renderer_(renderer) {}

  void RenderCamera(ScreenView* view, WorldBookkeeping& world, int32_t camera, int32_t mode,
                    const WorldCameraParameters& parameters) override;

 private:
  void PaintSky(const RenderViewport& viewport);
  void PaintGrid(const RenderViewport& viewport, const WorldCamera& camera,
                 const Matrix44& view_projection);

  SoftwareRenderer& renderer_;
};

}  // namespace tsr
