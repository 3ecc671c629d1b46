#include "platform/render/software_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tsr {
namespace {

// Normalised Gaussian weights for offsets -radius..radius, sigma half the radius.
std::vector<float> Kernel(int32_t radius) {
  std::vector<float> weights(static_cast<size_t>(2 * radius + 1));
  const float sigma = std::max(0.5f, static_cast<float>(radius) / 2.0f);
  float sum = 0.0f;
  for (int32_t i = -radius; i <= radius; ++i) {
    const float w = std::exp(-static_cast<float>(i * i) / (2.0f * sigma * sigma));
    weights[static_cast<size_t>(i + radius)] = w;
    sum += w;
  }
  for (float& w : weights) w /= sum;
  return weights;
}

struct Rgba {
  float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // blue, green, red, alpha: the word's byte order
};

Rgba Unpack(uint32_t word) {
  Rgba out;
  for (int i = 0; i < 4; ++i) out.c[i] = static_cast<float>((word >> (8 * i)) & 0xFF);
  return out;
}

uint32_t Pack(const Rgba& value) {
  uint32_t word = 0;
  for (int i = 0; i < 4; ++i) {
    word |= static_cast<uint32_t>(std::lround(std::clamp(value.c[i], 0.0f, 255.0f))) << (8 * i);
  }
  return word;
}

// How much of the blurred result shows at (x, y): 1 inside, ramping to 0 across the borders,
// times the mask's red.
float Weight(const BlurArea& area, int32_t x, int32_t y) {
  const float px = static_cast<float>(x) + 0.5f;
  const float py = static_cast<float>(y) + 0.5f;
  const float distances[4] = {px - static_cast<float>(area.left), py - static_cast<float>(area.top),
                              static_cast<float>(area.right) - px,
                              static_cast<float>(area.bottom) - py};
  float weight = 1.0f;
  for (int i = 0; i < 4; ++i) {
    if (area.border[i] > 0.0f) weight *= std::clamp(distances[i] / area.border[i], 0.0f, 1.0f);
  }
  if (area.mask != nullptr && area.mask_width != 0 && area.mask_height != 0) {
    // In 64 bits: an area may span the whole integer range. x lies in [left, right), so each
    // offset and product fits and the texel lies in the mask.
    const auto offset = [](int32_t at, int32_t from) {
      return static_cast<uint64_t>(int64_t{at} - from);
    };
    const uint64_t mx = offset(x, area.left) * area.mask_width / offset(area.right, area.left);
    const uint64_t my = offset(y, area.top) * area.mask_height / offset(area.bottom, area.top);
    const uint32_t texel = area.mask[my * area.mask_width + mx];
    weight *= static_cast<float>((texel >> 16) & 0xFF) / 255.0f;
  }
  return weight;
}

Rgba Tinted(Rgba value, const BlurArea& area) {
  // Premultiplied: colour channels scale with the pixel's alpha.
  const float alpha = value.c[3] / 255.0f;
  const float tint_bgr[3] = {area.tint[2], area.tint[1], area.tint[0]};
  for (int i = 0; i < 3; ++i) {
    if (area.tint_add) {
      value.c[i] += tint_bgr[i] * area.tint[3] * 255.0f * alpha;
    } else {
      value.c[i] *= tint_bgr[i];
    }
  }
  if (!area.tint_add) value.c[3] = std::min(value.c[3], 255.0f);
  return value;
}

}  // namespace

int32_t BlurRadiusOf(float strength) {
  if (!(strength > 0.0f)) return 0;
  return static_cast<int32_t>(std::lround(std::min(strength, 1.0f) * kMaxBlurRadius));
}

void BlurPixels(uint32_t* pixels, uint32_t stride, uint32_t width, uint32_t height,
                const BlurArea& area) {
  const int32_t left = std::max(area.left, 0);
  const int32_t top = std::max(area.top, 0);
  const int32_t right = std::min<int64_t>(area.right, width);
  const int32_t bottom = std::min<int64_t>(area.bottom, height);
  if (pixels == nullptr || right <= left || bottom <= top) return;
  const int32_t radius = BlurRadiusOf(area.strength);
  const std::vector<float> kernel = Kernel(radius);
  // The rows the vertical pass reads: the area and `radius` above and below it, in the image.
  const int32_t read_top = std::max(top - radius, 0);
  const int32_t read_bottom = std::min(bottom + radius, static_cast<int32_t>(height));
  const int32_t columns = right - left;
  std::vector<Rgba> horizontal(static_cast<size_t>(columns) * (read_bottom - read_top));
  for (int32_t y = read_top; y < read_bottom; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int32_t x = left; x < right; ++x) {
      Rgba sum;
      for (int32_t k = -radius; k <= radius; ++k) {
        const int32_t sx = std::clamp(x + k, 0, static_cast<int32_t>(width) - 1);
        const Rgba texel = Unpack(row[sx]);
        const float w = kernel[static_cast<size_t>(k + radius)];
        for (int i = 0; i < 4; ++i) sum.c[i] += texel.c[i] * w;
      }
      horizontal[static_cast<size_t>(y - read_top) * columns + (x - left)] = sum;
    }
  }
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int32_t x = left; x < right; ++x) {
      Rgba sum;
      for (int32_t k = -radius; k <= radius; ++k) {
        const int32_t sy = std::clamp(y + k, read_top, read_bottom - 1);
        const Rgba& texel = horizontal[static_cast<size_t>(sy - read_top) * columns + (x - left)];
        const float w = kernel[static_cast<size_t>(k + radius)];
        for (int i = 0; i < 4; ++i) sum.c[i] += texel.c[i] * w;
      }
      const Rgba blurred = Tinted(sum, area);
      const float weight = Weight(area, x, y);
      const Rgba original = Unpack(row[x]);
      Rgba out;
      for (int i = 0; i < 4; ++i) {
        out.c[i] = original.c[i] + (blurred.c[i] - original.c[i]) * weight;
      }
      // Premultiplied colour never exceeds its alpha.
      for (int i = 0; i < 3; ++i) out.c[i] = std::min(out.c[i], std::clamp(out.c[3], 0.0f, 255.0f));
      row[x] = Pack(out);
    }
  }
}

}  // namespace tsr
