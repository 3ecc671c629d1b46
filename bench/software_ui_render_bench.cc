// A 1920x1080 user-interface frame through the draw context, the software widget renderer and
// the software fonts, against the same scene drawn directly with cairo: 500 nine-part frames,
// 2000 text runs and 200 images.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"
#include "platform/render/software_texture.h"
#include "platform/render/software_widget_renderer.h"
#include "widgets/draw/draw_context.h"
#include "widgets/imageset/image_set.h"

namespace tsr {
namespace {

// Draws one frame in two ways, through the widget draw context and with plain cairo calls, and
// times both. SceneLayout supplies the same positions and labels to each side, and Pixels the same
// image contents, so the drawing path is what differs. Textures, fonts and surfaces are made
// before the timed loop; an iteration clears the target and then draws frames, images and texts in
// that order. Both sides must keep that order, since the items overlap and later ones cover
// earlier ones.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 500;
constexpr int kTexts = 2000;
constexpr int kImages = 200;
constexpr int kAtlas = 32;  // the frame atlas: a 3x3 grid of 8-pixel parts, centre 16
constexpr int kPicture = 64;
constexpr float kTextSize = 14.0f;
constexpr WidgetMatrix kIdentityMatrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Fills a square image with repeatable, opaque noise. The product wraps at 32 bits and the shift
// clears its top byte, which leaves room for an alpha of 0xFF. With seed 3 the first product is
// 0xDAA66D13, so the first pixel is 0xFFDAA66D.
std::vector<uint32_t> Pixels(int side, uint32_t seed) {
  std::vector<uint32_t> pixels(side * side);
  for (int i = 0; i < side * side; ++i)
    pixels[i] = 0xFF000000 | (seed * (i + 1) * 2654435761u >> 8);
  return pixels;
}

// Positions depend only on the item's index, which scatters the items without storing coordinates.
// The labels are formatted once in the constructor, so no frame pays for it.
struct SceneLayout {
  SceneLayout() {
    for (int i = 0; i < kTexts; ++i) {
      char text[32];
      std::snprintf(text, sizeof text, "Label %d", i);
      texts.emplace_back(text);
    }
  }
  // The modulus keeps a whole 150x48 frame on the screen: x is at most 1759, so the right edge
  // stays within 1909. Frame 20 lies at 1940 % 1760 = 180 across and 1060 % 1020 = 40 down.
  static WidgetRect Frame(int i) {
    return {static_cast<float>((i * 97) % (kWidth - 160)),
            static_cast<float>((i * 53) % (kHeight - 60)), 150.0f, 48.0f};
  }
  // The margin equals the image size, so the furthest image ends at 1919 across and 1079 down.
  static WidgetRect Image(int i) {
    return {static_cast<float>((i * 131) % (kWidth - 96)),
            static_cast<float>((i * 71) % (kHeight - 96)), 96.0f, 96.0f};
  }
  static Vector2 Text(int i) {
    return {static_cast<float>((i * 89) % (kWidth - 100)),
            static_cast<float>((i * 37) % (kHeight - 20))};
  }
  std::vector<std::string> texts;
};

const SceneLayout& Layout() {
  static const SceneLayout layout;
  return layout;
}

// The frame's nine parts in pixels: corners 8x8, edges 16x8 or 8x16, centre 16x16.
constexpr float kPartPos[9][2] = {{0, 0},  {8, 0},  {24, 0}, {0, 8},  {8, 8},
                                  {24, 8}, {0, 24}, {8, 24}, {24, 24}};
// In the same row order as the positions: part k is in column k % 3 and row k / 3. Part 5, the
// right edge, starts at (24, 8) and measures 8x16, so it ends at the atlas width of 32.
constexpr float kPartSize[9][2] = {{8, 8},  {16, 8}, {8, 8},  {8, 16}, {16, 16},
                                   {8, 16}, {8, 8},  {16, 8}, {8, 8}};

void BM_SoftwareUiFrame(benchmark::State& state) {
  SoftwareRenderer renderer;
  renderer.AddOutput(kWidth, kHeight);
  renderer.SetRenderTarget(0, kBackBufferTarget);
  SoftwareWidgetRenderer widgets(renderer);
  SoftwareWidgetFont* font = SoftwareWidgetFont::CreateDefault(kTextSize, renderer);
  AddFontReference(font);
  ImageSet set;
  set.SetLoadedTexture(0,
                       RefPtr<TextureResource>(new TextureResource(
                           std::make_unique<SoftwareTexture>(kAtlas, kAtlas, Pixels(kAtlas, 3)))));
  int32_t indices[9];
  const float ref_size[2] = {kAtlas, kAtlas};
  for (int k = 0; k < 9; ++k) {
    // The rectangles are in atlas pixels, with ref_size giving the atlas size they refer to. All
    // parts carry both tile flags, matching the repeating patterns on the cairo side.
    indices[k] = set.AddImageFromPixels({nullptr,
                                         {kPartPos[k][0], kPartPos[k][1]},
                                         {kPartSize[k][0], kPartSize[k][1]},
                                         ISHorizontalTile | ISVerticalTile},
                                        ref_size);
  }
  const FrameStyleImages style{&set, indices, 9, 9};
  const int32_t parts[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  SoftwareTexture picture(kPicture, kPicture, Pixels(kPicture, 7));
  FontProperties text_style;
  text_style.SetFont(font);
  const float white[4] = {1, 1, 1, 1};
  const SceneLayout& layout = Layout();
  for (auto _ : state) {
    renderer.Clear(0, kClearColor, nullptr, nullptr);
    // A new context for every frame, as the cairo side creates a new cairo_t, so both pay for
    // fresh drawing state.
    WidgetDrawContext context;
    context.renderer = &widgets;
    context.clip_rect = {0, 0, kWidth, kHeight};
    for (int i = 0; i < kFrames; ++i) {
      context.DrawImageSetFrame(&set, SceneLayout::Frame(i), style, 0, 0xFFFFFFFF, parts);
    }
    for (int i = 0; i < kImages; ++i) {
      context.DrawImage(&picture, nullptr, SceneLayout::Image(i), white, 0, nullptr,
                        kIdentityMatrix, false);
    }
    // One begin and end pair encloses all 2000 labels, so the text set-up is done once per frame
    // and not once per label.
    context.BeginTextPrimitive(text_style, 2, &context.clip_rect, kIdentityMatrix);
    for (int i = 0; i < kTexts; ++i) {
      const std::string& text = layout.texts[i];
      context.DrawTextVariant(text_style, SceneLayout::Text(i), kTextSize, text.c_str(),
                              static_cast<int32_t>(text.size()), 0xFFFFFFFF, 0.0f);
    }
    context.EndAndReleaseFont();
    benchmark::DoNotOptimize(renderer.GetBoundSurface());
  }
  // The style gives up its font before the benchmark drops the reference it took itself.
  text_style.Release();
  ReleaseFontReference(font);
}
BENCHMARK(BM_SoftwareUiFrame)->Unit(benchmark::kMillisecond);

// The caller owns the returned surface. Writing to the pixels directly requires a flush beforehand
// and a dirty mark afterwards, or cairo could work from stale contents.
cairo_surface_t* MakeSurface(int side, uint32_t seed) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_surface_flush(surface);
  const std::vector<uint32_t> pixels = Pixels(side, seed);
  auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  // Cairo gives the stride in bytes; dividing by 4 turns it into pixels. Rows are copied one by
  // one because a stride may exceed the width.
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) data[y * stride + x] = pixels[y * side + x];
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

void BM_CairoUiFrame(benchmark::State& state) {
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_surface_t* atlas = MakeSurface(kAtlas, 3);
  cairo_surface_t* picture = MakeSurface(kPicture, 7);
  cairo_surface_t* part_surfaces[9];
  for (int k = 0; k < 9; ++k) {
    // Each part needs a surface of its own: a repeating pattern over the whole atlas would tile
    // all nine parts instead of one.
    part_surfaces[k] = cairo_surface_create_for_rectangle(atlas, kPartPos[k][0], kPartPos[k][1],
                                                          kPartSize[k][0], kPartSize[k][1]);
  }
  const std::string font_file = SoftwareWidgetFont::FindFontFile("DejaVu Sans");
  const SceneLayout& layout = Layout();
  for (auto _ : state) {
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (int i = 0; i < kFrames; ++i) {
      const WidgetRect r = SceneLayout::Frame(i);
      // Corners stay 8 pixels and the middle takes the rest: a 150x48 frame has columns of 8, 134
      // and 8, and rows of 8, 32 and 8.
      const double xs[3] = {r.x, r.x + 8, r.x + r.width - 8};
      const double ys[3] = {r.y, r.y + 8, r.y + r.height - 8};
      const double ws[3] = {8, r.width - 16, 8};
      const double hs[3] = {8, r.height - 16, 8};
      for (int k = 0; k < 9; ++k) {
        const int col = k % 3, row = k / 3;
        cairo_pattern_t* tiles = cairo_pattern_create_for_surface(part_surfaces[k]);
        cairo_pattern_set_extend(tiles, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t at;
        // A pattern matrix maps drawing coordinates to pattern coordinates, hence the minus signs:
        // the cell's corner maps to (0, 0), and tiling starts there.
        cairo_matrix_init_translate(&at, -xs[col], -ys[row]);
        cairo_pattern_set_matrix(tiles, &at);
        cairo_set_source(cr, tiles);
        cairo_rectangle(cr, xs[col], ys[row], ws[col], hs[row]);
        cairo_fill(cr);
        // The context holds its own reference to its source, so this gives up only the one from
        // creation.
        cairo_pattern_destroy(tiles);
      }
    }
    for (int i = 0; i < kImages; ++i) {
      const WidgetRect r = SceneLayout::Image(i);
      // Save and restore confine the clip and the scale to this image. The clip is set before the
      // scale of 96 / 64 = 1.5, while the rectangle is still in screen pixels.
      cairo_save(cr);
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
      cairo_clip(cr);
      cairo_translate(cr, r.x, r.y);
      cairo_scale(cr, r.width / kPicture, r.height / kPicture);
      cairo_set_source_surface(cr, picture, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kTextSize);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_font_extents_t extents;
    cairo_font_extents(cr, &extents);
    for (int i = 0; i < kTexts; ++i) {
      const Vector2 at = SceneLayout::Text(i);
      // Cairo places text by its baseline. The ascent moves it down so that the layout's position
      // is the top of the line.
      cairo_move_to(cr, at.x, at.y + extents.ascent);
      cairo_show_text(cr, layout.texts[i].c_str());
    }
    cairo_destroy(cr);
    benchmark::DoNotOptimize(target);
  }
  for (cairo_surface_t* part : part_surfaces) cairo_surface_destroy(part);
  cairo_surface_destroy(picture);
  cairo_surface_destroy(atlas);
  cairo_surface_destroy(target);
  benchmark::DoNotOptimize(font_file);
}
BENCHMARK(BM_CairoUiFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsr

BENCHMARK_MAIN();
