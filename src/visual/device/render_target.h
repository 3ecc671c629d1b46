#pragma once
// RenderTarget: a colour target the render widgets draw into, made by the render-target device
// (render_target_device.h). It keeps its size (16-bit sides), formats, creation flags, name and
// clear values; a device that draws in memory keeps its pixels as straight 0xAARRGGBB rows.

#include <cstdint>
#include <string>
#include <vector>

#include "system/core/ref_count.h"

namespace tsr {

// Creation flags: an ordinary target, one with a depth buffer of its own.
inline constexpr uint32_t kRenderTargetOrdinary = 0x80;
inline constexpr uint32_t kRenderTargetWithDepth = 0x40;
// Sizes come from widget layouts: no side may exceed this.
inline constexpr uint32_t kMaxRenderTargetSide = 4096;

struct RenderClearValues {
  float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // red, green, blue, alpha, 0 to 1
  float depth = 1.0f;
  uint8_t stencil = 0;
};

// Pixels from left, top up to (not including) right, bottom.
struct RenderRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

class RenderTarget : public RefCountObject {
 public:
  RenderTarget(uint16_t width, uint16_t height, int32_t color_format, int32_t depth_format,
               int32_t second_setting, uint32_t flags, std::string name,
               const RenderClearValues& clear);

  uint16_t GetWidth() const { return width_; }
  uint16_t GetHeight() const { return height_; }
  int32_t GetColorFormat() const { return color_format_; }
  int32_t GetDepthFormat() const { return depth_format_; }
  int32_t GetSecondSetting() const { return second_setting_; }
  uint32_t GetFlags() const { return flags_; }
  const std::string& GetName() const { return name_; }
  const RenderClearValues& GetClearValues() const { return clear_; }
  bool IsTemporary() const { return temporary_; }
  void SetTemporary(bool temporary) { temporary_ = temporary; }

  // Empty until a device that draws in memory gives the target its pixels.
  std::vector<uint32_t>& Pixels() { return pixels_; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  // 0 outside the target or without pixels.
  virtual uint32_t GetPixel(int32_t x, int32_t y) const;
  // The software renderer's target holding the pixels, or 0 when the device keeps them here.
  virtual uint32_t GetSoftwareTarget() const { return 0; }

  // The state operation run after rendering into the target: counts the renders.
  void OnRendered(uint32_t context, uint32_t value) { ++render_count_; }
  uint32_t GetRenderCount() const { return render_count_; }

 private:
  uint16_t width_;
  uint16_t height_;
  int32_t color_format_;
  int32_t depth_format_;
  int32_t second_setting_;
  uint32_t flags_;
  std::string name_;
  RenderClearValues clear_;
  bool temporary_ = false;
  uint32_t render_count_ = 0;
  std::vector<uint32_t> pixels_;
};

// The clear colour packed as 0xAARRGGBB, each channel rounded.
uint32_t PackClearColor(const RenderClearValues& clear);
// Clear values of a packed 0xAARRGGBB colour, depth 1.
RenderClearValues ClearValuesOf(uint32_t argb);

}  // namespace tsr
