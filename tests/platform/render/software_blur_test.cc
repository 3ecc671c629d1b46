// The software blur over areas given by callers: areas reaching past the image on every side.

#include "platform/render/software_blur.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace tsr {
namespace {

// An area that spans the whole integer range is cut to the image and its mask still stretches
// over the whole area: every texel read lies in the mask.
TEST(SoftwareBlurTest, AreasPastTheImageOnEverySideBlurTheImageWithTheirMask) {
  constexpr uint32_t kSize = 8;
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // A uniform image stays as it is under any blur; the mask's red lets it all show.
  const std::vector<uint32_t> mask(4, 0xFFFFFFFFu);
  const BlurArea areas[] = {
      {.left = kMin, .top = kMin, .right = kMax, .bottom = kMax, .strength = 1.0f},
      {.left = kMin, .top = -3, .right = 5, .bottom = kMax, .strength = 0.5f},
      {.left = -1, .top = kMin, .right = kMax, .bottom = 9, .strength = 1.0f},
  };
  for (BlurArea area : areas) {
    area.mask = mask.data();
    area.mask_width = 2;
    area.mask_height = 2;
    std::vector<uint32_t> pixels(kSize * kSize, 0xFF336699u);
    BlurPixels(pixels.data(), kSize, kSize, kSize, area);
    EXPECT_EQ(pixels, std::vector<uint32_t>(kSize * kSize, 0xFF336699u))
        << area.left << " " << area.top << " " << area.right << " " << area.bottom;
  }
}

}  // namespace
}  // namespace tsr
