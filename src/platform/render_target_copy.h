#pragma once
// RenderTargetCopy: an owned copy of a render target's pixels, taken by the
// renderer on request (screenshots, tests). Rows are `stride` bytes apart and
// each pixel is four bytes in memory order blue, green, red, alpha.
//
//   std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
//   if (copy) WritePng(path, *copy);

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tsr {

struct RenderTargetCopy {
  static constexpr uint32_t kBytesPerPixel = 4;

  uint32_t width = 0;
  uint32_t height = 0;
  // Bytes from the start of one row to the next; at least width * 4.
  uint32_t stride = 0;
  // height * stride bytes, BGRA8.
  std::vector<uint8_t> pixels;

  struct Bgra {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;
    friend bool operator==(const Bgra&, const Bgra&) = default;
  };

  // True when the pixel buffer holds every row the size and stride promise.
  bool IsValid() const {
    return stride >= static_cast<size_t>(width) * kBytesPerPixel &&
           pixels.size() >= static_cast<size_t>(height) * stride;
  }

  // The pixel at (x, y); nothing outside the image or past a short buffer.
  std::optional<Bgra> PixelAt(uint32_t x, uint32_t y) const {
    if (x >= width || y >= height || !IsValid()) return std::nullopt;
    const uint8_t* p =
        pixels.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * kBytesPerPixel;
    return Bgra{p[0], p[1], p[2], p[3]};
  }
};

}  // namespace tsr
