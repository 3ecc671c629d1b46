/*
 * Puts a whole target on the screen as one copy into the installed device's output target, scaled
 * to the given rectangle.
 */
#include "visual/device/screen_view.h"

#include "visual/device/render_target_device.h"

namespace tsr {

bool ScreenView::DrawTarget(RenderTarget* target, const RenderRect& screen) const {
  RenderTargetDevice* device = GetRenderTargetDevice();
  if (device == nullptr || target == nullptr) return false;
  const uint32_t context = device->GetOutputContext();
  RenderTarget* output = device->GetOutputTarget(context);
  if (output == nullptr) return false;
  RenderTargetCopyRecord copy;
  copy.source = target;
  copy.source_region = RenderRect{0, 0, target->GetWidth(), target->GetHeight()};
  copy.destination = output;
  copy.destination_rect = screen;
  // Blend and opacity keep the record's defaults, opaque and 1.
  return device->CopyTarget(context, copy);
}

}  // namespace tsr
