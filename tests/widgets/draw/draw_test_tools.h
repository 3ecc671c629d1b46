#pragma once
// What the drawing tests share: the bound target's pixels in cairo's premultiplied form, and a
// rectangle filled in the colour the draw walk hands a widget.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/software_renderer.h"
#include "widgets/draw/draw_context.h"

namespace tsr::test {

// The top-left `width` x `height` pixels of the bound target as 0xAARRGGBB, each colour channel
// premultiplied by alpha and rounded as cairo does.
inline std::vector<uint32_t> PremultipliedPixels(SoftwareRenderer& renderer, int width,
                                                 int height) {
  std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = copy->pixels.data() + y * copy->stride + x * 4;
      const uint32_t a = p[3];
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      pixels[y * width + x] = a << 24 | pre(p[2]) << 16 | pre(p[1]) << 8 | pre(p[0]);
    }
  }
  return pixels;
}

// Fills `r` as two triangles in the context's current colour.
inline void FillRectInContextColour(WidgetDrawContext* context, const WidgetRect& r) {
  const Vector2 corners[4] = {
      {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
  static constexpr uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};
  context->DrawTriMesh({corners, 4}, {kIndices, 6}, PackWidgetColour(context->colour), {0.0f, 0.0f},
                       1.0f);
}

}  // namespace tsr::test
