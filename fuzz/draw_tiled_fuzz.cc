// A tiled image drawn with any rectangle, clip rectangle, tile size and rotation: every draw
// must end, and draw a bounded number of tiles.
#include <cstdint>
#include <cstring>

#include "widgets/draw/draw_context.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/imageset/image_set.h"

namespace {

// Counts the vertices instead of keeping them: a draw may hand over millions.
class CountingRenderer : public tsr::test::RecordingWidgetRenderer {
 public:
  void DrawVertices(uint32_t, uint32_t count, const tsr::WidgetVertex*) override {
    vertices += count;
  }
  uint64_t vertices = 0;
};

const tsr::WidgetMatrix kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// The draw's own caps are far below this: 16384 tiles along an axis, 2^22 in all.
constexpr uint64_t kVertexBound = uint64_t{6} << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // rectangle x, y, w, h; clip x, y, w, h; tile w, h; then a byte of tile flags and rotation.
  float f[10];
  if (size < sizeof(f) + 1) return 0;
  std::memcpy(f, data, sizeof(f));
  const uint8_t bits = data[sizeof(f)];

  tsr::ResetWidgetDrawState();
  CountingRenderer renderer;
  tsr::ImageSet set;
  const int32_t index =
      set.AddImage("tile", tsr::ImageSetEntry{bits & 3u, 0.0f, 0.0f, 1.0f, 1.0f, f[8], f[9]});
  {
    tsr::WidgetDrawContext context;
    context.renderer = &renderer;
    context.clip_rect = {f[4], f[5], f[6], f[7]};
    context.LastDrawMode = 0;
    context.BeginPrimitive(6, &set, kIdentity);
    context.DrawImageSetImageTiled({f[0], f[1], f[2], f[3]}, index, 1, (bits & 4) != 0);
    context.EndPrimitive();
    context.EndAndReleaseFont();
  }
  if (renderer.vertices > kVertexBound) __builtin_trap();
  return 0;
}
