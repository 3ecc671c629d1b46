#pragma once
// WorldCameraRenderer: renders one camera of a world into the render device's bound target (or,
// with none bound, the output) within the viewport of the drawing context. The world's renderer
// stands above the widgets, so the program installs one; without it nothing is rendered.
//
//   SetWorldCameraRenderer(&painter);
//   RenderCamera(view, world, camera, 1, parameters);

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class ScreenView;
class WorldBookkeeping;

// What the render widget hands over with a camera.
struct WorldCameraParameters {
  bool use_clear_colour = false;
  float clear_colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The wanted format when clearing, else 0.
  int32_t clear_format = 0;
  // A value of the bound target when clearing, else 0.
  int32_t clear_target_value = 0;
  // The output has the device's default format, size and depth.
  bool output_unchanged = false;
  bool may_upscale = false;
  // 2 / (scale x + scale y).
  float resolution_factor = 1.0f;
  // The context whose viewport bounds the picture, and the projection of the camera built for
  // the viewport's aspect (camera space in, clip space out).
  uint32_t context = 0;
  Matrix44 view_projection{};
};

class WorldCameraRenderer {
 public:
  virtual ~WorldCameraRenderer() = default;
  virtual void RenderCamera(ScreenView* view, WorldBookkeeping& world, int32_t camera, int32_t mode,
                            const WorldCameraParameters& parameters) = 0;
};

// The installed renderer, or null; returns the one installed before.
WorldCameraRenderer* SetWorldCameraRenderer(WorldCameraRenderer* renderer);
WorldCameraRenderer* GetWorldCameraRenderer();

// Through the installed renderer; nothing without one.
void RenderCamera(ScreenView* view, WorldBookkeeping& world, int32_t camera, int32_t mode,
                  const WorldCameraParameters& parameters);

}  // namespace tsr
