#pragma once
// BlurPixels: the software renderer's background blur. A separable Gaussian over premultiplied
// 0xAARRGGBB words, its radius growing with the strength up to kMaxBlurRadius pixels; pixels
// outside the area (within the image) feed its edges, so an edge under it becomes a ramp. The
// blurred result is tinted, faded in over soft borders and masked.
//
//   BlurArea area{.left = 10, .top = 10, .right = 90, .bottom = 40, .strength = 0.5f};
//   BlurPixels(pixels, stride_in_words, width, height, area);

#include <cstdint>

namespace tsr {

inline constexpr int32_t kMaxBlurRadius = 16;

struct BlurArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  float strength = 0.0f;                       // 0 to 1
  float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};    // red, green, blue, alpha
  bool tint_add = false;                       // add the tint instead of multiplying
  float border[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // soft widths: left, top, right, bottom
  // Straight 0xAARRGGBB mask pixels stretched over the area (red weighs), or none.
  const uint32_t* mask = nullptr;
  uint32_t mask_width = 0;
  uint32_t mask_height = 0;
};

// The blur radius for a strength (NaN and negatives give 0).
int32_t BlurRadiusOf(float strength);

// Blurs the area (cut to the image) in place; `stride` counts words per row.
void BlurPixels(uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height,
                const BlurArea& area);

}  // namespace tsr
