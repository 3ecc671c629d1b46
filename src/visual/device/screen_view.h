#pragma once
// ScreenView: the screen a world camera's picture ends up on. It shows a rendered target in an
// integer rectangle of the device's output, through the installed render device, so a camera
// rendered off screen reaches the screen the way every other target does.
//
//   ScreenView view;
//   view.DrawTarget(target, RenderRect{10, 10, 330, 250});

#include "visual/device/render_target.h"

namespace tsr {

class ScreenView {
 public:
  // Copies the whole target into `screen` of the output context's target, scaled to it; false
  // without a device, a target or an output.
  bool DrawTarget(RenderTarget* target, const RenderRect& screen) const;
};

}  // namespace tsr
