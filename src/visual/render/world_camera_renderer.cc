/*
 * Holds the one installed renderer and passes camera draws on to it. The pointer is not owned, so
 * whoever installs a renderer must replace it before destroying it.
 */
#include "visual/render/world_camera_renderer.h"

#include <utility>

namespace tsr {
namespace {

WorldCameraRenderer* installed_renderer = nullptr;

}  // namespace

WorldCameraRenderer* SetWorldCameraRenderer(WorldCameraRenderer* renderer) {
  return std::exchange(installed_renderer, renderer);
}

WorldCameraRenderer* GetWorldCameraRenderer() {
  return installed_renderer;
}

void RenderCamera(ScreenView* view, WorldBookkeeping& world, int32_t camera, int32_t mode,
                  const WorldCameraParameters& parameters) {
  if (installed_renderer != nullptr) {
    installed_renderer->RenderCamera(view, world, camera, mode, parameters);
  }
}

}  // namespace tsr
