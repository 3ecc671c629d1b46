/*
 * Turns triangles and lines into depth-tested pixels of a RasterTarget. Both triangle entry points
 * share one filler, which walks the bounding box and hands covered pixels to a plot function; that
 * function either replaces the pixel along with its depth, or blends it and leaves the depth
 * alone. Lines are stepped point by point through the opaque plot. Shapes with a non-finite vertex
 * are dropped before any conversion to int.
 */
#include "platform/render/software_rasterizer.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"

namespace tsr {
namespace {

// Lines are stepped at most this many times: a line is never longer than a target's diagonal
// once clipped, and a target side is below 32768.
constexpr float kMaxLineSteps = 65536.0f;

bool Finite(const RasterVertex& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void Plot(RasterTarget& target, int x, int y, float z, uint32_t color) {
  if (x < 0 || y < 0 || x >= static_cast<int>(target.width) || y >= static_cast<int>(target.height))
    return;
  // Depth is packed by width while pixel rows are `stride` words apart, so the two need separate
  // indices.
  const size_t at = static_cast<size_t>(y) * target.width + static_cast<size_t>(x);
  // Strict, so at equal depth the first pixel drawn stays; written as a negation so that a NaN
  // depth is refused too.
  if (!(z < target.depth[at])) return;
  target.depth[at] = z;
  target.pixels[static_cast<size_t>(y) * target.stride + static_cast<size_t>(x)] = color;
}

// `color` over `under` by its alpha; the pixel stays opaque.
uint32_t Blend(uint32_t under, uint32_t color) {
  const uint32_t alpha = color >> 24;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t top = (color >> shift) & 0xFF;
    const uint32_t bottom = (under >> shift) & 0xFF;
    // Adding 127 rounds to nearest: 200 over 100 at alpha 128 is (25600 + 12700 + 127) / 255 =
    // 150.
    out |= ((top * alpha + bottom * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

void PlotBlended(RasterTarget& target, int x, int y, float z, uint32_t color) {
  if (x < 0 || y < 0 || x >= static_cast<int>(target.width) || y >= static_cast<int>(target.height))
    return;
  const size_t at = static_cast<size_t>(y) * target.width + static_cast<size_t>(x);
  if (!(z < target.depth[at])) return;
  uint32_t& pixel = target.pixels[static_cast<size_t>(y) * target.stride + static_cast<size_t>(x)];
  pixel = Blend(pixel, color);
}

using PlotFunction = void (*)(RasterTarget&, int, int, float, uint32_t);

// Twice the signed area of the triangle a, b, (x, y); its sign tells the side of the line the
// point is on.
float Edge(const RasterVertex& a, const RasterVertex& b, float x, float y) {
  return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

void Fill(RasterTarget& target, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
          PlotFunction plot) {
  if (!Finite(a) || !Finite(b) || !Finite(c)) return;
  const float area = Edge(a, b, c.x, c.y);
  if (area == 0.0f) return;
  const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
  // Clamped while still float, because converting an out-of-range float to int is undefined. A
  // triangle wholly outside leaves an empty range.
  const int x0 = static_cast<int>(std::clamp(std::floor(std::min({a.x, b.x, c.x})), 0.0f, w));
  const int x1 = static_cast<int>(std::clamp(std::ceil(std::max({a.x, b.x, c.x})), 0.0f, w));
  const int y0 = static_cast<int>(std::clamp(std::floor(std::min({a.y, b.y, c.y})), 0.0f, h));
  const int y1 = static_cast<int>(std::clamp(std::ceil(std::max({a.y, b.y, c.y})), 0.0f, h));
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      // Dividing by the signed area makes the weights positive inside for either winding, and they
      // sum to 1 but for rounding. For (0,0), (4,0), (0,4) `area` is 16, and the pixel centre
      // (1.5, 1.5) gives 0.25, 0.375, 0.375.
      const float wa = Edge(b, c, px, py) / area;
      const float wb = Edge(c, a, px, py) / area;
      const float wc = Edge(a, b, px, py) / area;
      if (wa < 0.0f || wb < 0.0f || wc < 0.0f) continue;
      plot(target, x, y, wa * a.z + wb * b.z + wc * c.z, a.color);
    }
  }
}

}  // namespace

void RasterizeTriangle(RasterTarget& target, const RasterVertex& a, const RasterVertex& b,
                       const RasterVertex& c) {
  Fill(target, a, b, c, Plot);
}

void RasterizeBlendedTriangle(RasterTarget& target, const RasterVertex& a, const RasterVertex& b,
                              const RasterVertex& c) {
  Fill(target, a, b, c, PlotBlended);
}

void RasterizeLine(RasterTarget& target, const RasterVertex& a, const RasterVertex& b) {
  if (!Finite(a) || !Finite(b)) return;
  const float dx = b.x - a.x, dy = b.y - a.y;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  const float steps = std::min(std::max(std::fabs(dx), std::fabs(dy)), kMaxLineSteps);
  // One step per pixel along the longer axis: 10 across and 4 down takes 10 steps and plots 11
  // points. A line of no length plots one.
  const int count = static_cast<int>(std::ceil(steps));
  for (int i = 0; i <= count; ++i) {
    const float t = count > 0 ? static_cast<float>(i) / static_cast<float>(count) : 0.0f;
    // Lines sit just in front of the faces they outline.
    const float z = a.z + (b.z - a.z) * t - 1e-4f;
    // Far-off points saturate and land outside the target.
    Plot(target, SaturatingCast<int>(std::floor(a.x + dx * t)),
         SaturatingCast<int>(std::floor(a.y + dy * t)), z, a.color);
  }
}

}  // namespace tsr
