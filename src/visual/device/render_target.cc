/*
 * Reads single pixels and converts clear colours between floats and packed 0xAARRGGBB words, the
 * form in which pixels are stored.
 */
#include "visual/device/render_target.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/numbers/saturating_cast.h"

namespace tsr {

RenderTarget::RenderTarget(uint16_t width, uint16_t height, int32_t color_format,
                           int32_t depth_format, int32_t second_setting, uint32_t flags,
                           std::string name, const RenderClearValues& clear)
    : width_(width),
      height_(height),
      color_format_(color_format),
      depth_format_(depth_format),
      second_setting_(second_setting),
      flags_(flags),
      name_(std::move(name)),
      clear_(clear) {}

uint32_t RenderTarget::GetPixel(int32_t x, int32_t y) const {
  // The bounds tests run before the index is formed: a negative coordinate cast to size_t would
  // wrap to a huge index.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + static_cast<size_t>(x)];
}

uint32_t PackClearColor(const RenderClearValues& clear) {
  auto channel = [](float value) {
    // NaN counts as 0.
    return uint32_t{SaturatingRound<uint8_t>(value * 255.0f)};
  };
  return channel(clear.color[3]) << 24 | channel(clear.color[0]) << 16 |
         channel(clear.color[1]) << 8 | channel(clear.color[2]);
}

RenderClearValues ClearValuesOf(uint32_t argb) {
  RenderClearValues clear;
  // Shifts for red, green, blue and alpha, matching the order of `color`: 0x80FF0000 gives {1, 0,
  // 0, 128/255}. Depth and stencil keep their defaults.
  const int shifts[4] = {16, 8, 0, 24};
  for (int i = 0; i < 4; ++i) {
    clear.color[i] = static_cast<float>((argb >> shifts[i]) & 0xFF) / 255.0f;
  }
  return clear;
}

}  // namespace tsr
