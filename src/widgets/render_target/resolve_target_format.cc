/*
 * Turns a format choice into a render format code and then applies the need for alpha. That check
 * comes last, so it also covers codes taken from the current output or the render context.
 */
#include "widgets/render_target/resolve_target_format.h"

#include "visual/device/render_context.h"
#include "visual/device/render_target_device.h"

namespace tsr {
namespace {

int32_t InheritedFormat() {
  const RenderTargetDevice* device = GetRenderTargetDevice();
  const RenderTarget* output =
      device != nullptr ? device->GetOutputTarget(device->GetOutputContext()) : nullptr;
  return output != nullptr ? output->GetColorFormat() : GetRenderContext().GetTargetFormat();
}

bool CarriesAlpha(int32_t format) {
  return format == 35 || format == kFormatHdrHigh || format == kFormatLdrSrgb ||
         format == kFormatLdr;
}

}  // namespace

int32_t ResolveTargetFormat(int32_t choice, bool needs_alpha) {
  int32_t format = 0;
  switch (choice) {
    case kTargetFormatInherit:
      format = InheritedFormat();
      break;
    case kTargetFormatLdr:
      format = kFormatLdr;
      break;
    case kTargetFormatLdrSrgb:
      format = kFormatLdrSrgb;
      break;
    case kTargetFormatHdrLow:
      format = kFormatHdrLow;
      break;
    case kTargetFormatHdrHigh:
      format = kFormatHdrHigh;
      break;
    default:
      format = GetRenderContext().GetTargetFormat();
      break;
  }
  // An inherited -48 is not among the codes with alpha and becomes -49, while HDR High keeps its
  // 113.
  if (needs_alpha && !CarriesAlpha(format)) return kFormatLdrSrgb;
  return format;
}

}  // namespace tsr
