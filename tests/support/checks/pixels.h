#pragma once
// Checks on the pixels of a render target copy (BGRA rows of `stride` bytes).
//
//   EXPECT_EQ(test::PixelAt(*copy, 4, 4), 0xFF0000FFu);
//   EXPECT_TRUE(test::AllPixelsAre(copy, {0, 0, 0, 255}));

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/render_target_copy.h"

namespace tsr::test {

// The pixel at (x, y) as 0xAARRGGBB.
inline uint32_t PixelAt(const RenderTargetCopy& copy, uint32_t x, uint32_t y) {
  const uint8_t* p = copy.pixels.data() + y * copy.stride + x * 4;  // BGRA
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// True when the pixel has any colour over a black background.
inline bool Drawn(const RenderTargetCopy& copy, uint32_t x, uint32_t y) {
  const RenderTargetCopy::Bgra p = *copy.PixelAt(x, y);
  return p.r != 0 || p.g != 0 || p.b != 0;
}

// Every pixel of the copy, or the first that differs by more than `tolerance` per channel.
inline ::testing::AssertionResult AllPixelsAre(const std::unique_ptr<RenderTargetCopy>& made,
                                               RenderTargetCopy::Bgra expected, int tolerance = 0) {
  if (made == nullptr) return ::testing::AssertionFailure() << "no copy";
  const RenderTargetCopy& copy = *made;
  if (copy.width == 0 || copy.height == 0) return ::testing::AssertionFailure() << "empty copy";
  if (!copy.IsValid()) return ::testing::AssertionFailure() << "copy buffer too short";
  for (uint32_t y = 0; y < copy.height; ++y) {
    for (uint32_t x = 0; x < copy.width; ++x) {
      const RenderTargetCopy::Bgra p = *copy.PixelAt(x, y);
      if (std::abs(p.b - expected.b) > tolerance || std::abs(p.g - expected.g) > tolerance ||
          std::abs(p.r - expected.r) > tolerance || std::abs(p.a - expected.a) > tolerance) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is b" << int(p.b) << " g" << int(p.g) << " r"
               << int(p.r) << " a" << int(p.a);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tsr::test
