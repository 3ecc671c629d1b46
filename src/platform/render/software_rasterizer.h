#pragma once
// The software renderer's rasteriser: opaque triangles and lines in target pixels, each pixel
// kept only when it is nearer than what the depth buffer holds (depth 0 near, 1 far). Anything
// outside the target, or not finite, is clipped away.

#include <cstdint>

namespace tsr {

// A vertex in target pixels: x right, y down, z depth in [0, 1]; colour 0xAARRGGBB.
struct RasterVertex {
  float x;
  float y;
  float z;
  uint32_t color;
};

// Pixels as 32-bit words `stride` words apart, with one depth per pixel.
struct RasterTarget {
  uint32_t* pixels;
  uint32_t stride;
  uint32_t width;
  uint32_t height;
  float* depth;
};

// Filled in the colour of `a`; both windings are drawn.
void RasterizeTriangle(RasterTarget& target, const RasterVertex& a, const RasterVertex& b,
                       const RasterVertex& c);
// The same, but the colour of `a` is laid over the pixels by its alpha and the depth buffer is
// tested, not written: what lies on a surface (decals) neither hides nor replaces it.
void RasterizeBlendedTriangle(RasterTarget& target, const RasterVertex& a, const RasterVertex& b,
                              const RasterVertex& c);
void RasterizeLine(RasterTarget& target, const RasterVertex& a, const RasterVertex& b);

}  // namespace tsr
