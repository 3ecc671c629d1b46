#pragma once
// HostRenderView: the in-process renderer's view: the render view filled from the scene
// camera (position, forward vector, the six frustum planes) with the host's thresholds. The
// host draws no shadows, rain or wetness; their lists are filed and left undrawn.
//
//   HostRenderView view;
//   view.SetCamera(camera, width, height);
//   view.BeginFrame(frame);
//   mesh->Render(instances, 0, group, view);
//   scene.DrawView(view);

#include <cstdint>

#include "host/render/scene_renderer.h"
#include "visual/render/render_view.h"

namespace tsr {

// Distances on the instances' 16-bit scale are in tenths of a unit.
inline constexpr float kHostDistanceScale = 10.0f;

class HostRenderView : public RenderView {
 public:
  HostRenderView();
  // The camera and its frustum for a target of width x height pixels.
  void SetCamera(const SceneCamera& camera, uint32_t width, uint32_t height);
  // A distance in units on the instances' 16-bit scale.
  static uint16_t DistanceValue(float distance);
};

}  // namespace tsr
