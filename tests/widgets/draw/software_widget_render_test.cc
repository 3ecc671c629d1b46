// The draw context through the software widget renderer, pixel by pixel against cairo drawing
// the same shapes directly. Our edges are not anti-aliased, so pixels that cairo covers only
// partly may differ; every pixel cairo leaves empty or covers fully must match.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/render/software_renderer.h"
#include "platform/render/software_texture.h"
#include "platform/render/software_widget_renderer.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/draw_test_tools.h"
#include "widgets/imageset/image_set.h"

namespace tsr {
namespace {

constexpr int kSize = 64;
const WidgetMatrix kIdentityTransform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

// Premultiplied ARGB words of a cairo drawing on a transparent kSize x kSize surface.
std::vector<uint32_t> CairoReference(const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<uint32_t> pixels(kSize * kSize);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kSize; ++y) std::memcpy(&pixels[y * kSize], data + y * stride, kSize * 4);
  cairo_surface_destroy(surface);
  return pixels;
}

class SoftwareWidgetRenderTest : public testing::Test {
 protected:
  SoftwareWidgetRenderTest() : widgets_(renderer_) {
    ResetWidgetDrawState();
    renderer_.AddOutput(kSize, kSize);
    renderer_.SetClearColor(0);
    renderer_.SetRenderTarget(0, kBackBufferTarget);
    renderer_.Clear(0, kClearColor, nullptr, nullptr);
    context_.renderer = &widgets_;
    context_.clip_rect = {0, 0, kSize, kSize};
  }

  // Our pixels, premultiplied like cairo's.
  std::vector<uint32_t> Drawn() {
    context_.EndPrimitive();
    return test::PremultipliedPixels(renderer_, kSize, kSize);
  }

  // Pixels the reference leaves empty or covers fully must match within `tolerance` per
  // channel; returns how many pixels were compared.
  static int CompareSolid(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& ref,
                          int tolerance) {
    int compared = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
      const uint32_t alpha = ref[i] >> 24;
      if (alpha != 0 && alpha != 255) continue;
      ++compared;
      for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((ours[i] >> shift) & 0xFF);
        const int b = static_cast<int>((ref[i] >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
          ADD_FAILURE() << "pixel " << i % kSize << "," << i / kSize << " ours " << std::hex
                        << ours[i] << " cairo " << ref[i];
          return compared;
        }
      }
    }
    return compared;
  }

  SoftwareRenderer renderer_;
  SoftwareWidgetRenderer widgets_;
  WidgetDrawContext context_;
};

TEST_F(SoftwareWidgetRenderTest, ThickPolylineMatchesAMitredStroke) {
  // Joints of 90 and 45 degrees, within cairo's default miter limit of 10.
  const Vector2 points[] = {{8, 8}, {50, 8}, {50, 40}, {20, 10}};
  const float uv[2] = {0, 0};
  context_.BeginPrimitive(1, nullptr, kIdentityTransform);
  context_.DrawLine({points, 4}, 0xFFFF0000, 5.0f, {0, 0}, 1.0f, false, nullptr, uv);
  const std::vector<uint32_t> ours = Drawn();
  const std::vector<uint32_t> ref = CairoReference([&](cairo_t* cr) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_width(cr, 5.0);
    cairo_move_to(cr, 8, 8);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, points[i].x, points[i].y);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_stroke(cr);
  });
  EXPECT_GT(CompareSolid(ours, ref, 0), kSize * kSize * 3 / 4);
}

TEST_F(SoftwareWidgetRenderTest, PolygonsMatchAFill) {
  // Convex outlines take the fan, the others ear clipping: both must cover what cairo fills,
  // once (a half-transparent colour shows any overlap or gap).
  struct Case {
    const char* name;
    std::vector<Vector2> points;
  };
  const Case cases[] = {
      {"concave", {{5, 5}, {58, 10}, {30, 30}, {55, 55}, {8, 50}}},
      {"convex", {{20, 4}, {50, 8}, {60, 30}, {48, 58}, {14, 56}, {4, 28}}},
      {"convex clockwise", {{4, 28}, {14, 56}, {48, 58}, {60, 30}, {50, 8}, {20, 4}}},
      {"convex with a straight corner", {{6, 6}, {30, 6}, {58, 6}, {58, 58}, {6, 58}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer_.Clear(0, kClearColor, nullptr, nullptr);
    const uint64_t n = c.points.size();
    context_.FillPolygon({c.points.data(), n}, 0x8000FF00, {0, 0}, 1.0f);
    const std::vector<uint32_t> ours = Drawn();
    const std::vector<uint32_t> ref = CairoReference([&](cairo_t* cr) {
      cairo_move_to(cr, c.points[0].x, c.points[0].y);
      for (uint64_t i = 1; i < n; ++i) cairo_line_to(cr, c.points[i].x, c.points[i].y);
      cairo_close_path(cr);
      cairo_set_source_rgba(cr, 0, 1, 0, 128 / 255.0);
      cairo_fill(cr);
    });
    // Half-transparent green is 0x80 alpha in both; compare coverage where cairo is exact.
    int compared = 0;
    int covered = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
      const uint32_t alpha = ref[i] >> 24;
      EXPECT_TRUE(ours[i] == 0u || ours[i] == 0x80008000u) << std::hex << ours[i] << " at " << i;
      if (alpha == 0) {
        ++compared;
        EXPECT_EQ(ours[i], 0u) << i;
      } else if (alpha == 0x80 && (i % kSize > 0)) {
        const uint32_t left = ref[i - 1] >> 24;
        const uint32_t right = ref[(i + 1) % (kSize * kSize)] >> 24;
        if (left != 0x80 || right != 0x80) continue;  // near an edge
        ++compared;
        ++covered;
        EXPECT_EQ(ours[i], ref[i]) << i;
      }
    }
    EXPECT_GT(covered, 500);
    EXPECT_GT(compared, kSize * kSize / 2);
  }
}

// A 4x4 atlas: the left half red and green stripes, the right half blue.
std::unique_ptr<SoftwareTexture> MakeAtlas() {
  std::vector<uint32_t> pixels(16);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x)
      pixels[y * 4 + x] = x >= 2 ? 0xFF0000FF : (y % 2 ? 0xFF00FF00 : 0xFFFF0000);
  }
  return std::make_unique<SoftwareTexture>(4, 4, std::move(pixels));
}

TEST_F(SoftwareWidgetRenderTest, TiledImagesAndFramesMatchPaintedSubImages) {
  ImageSet set;
  set.SetLoadedTexture(0, RefPtr<TextureResource>(new TextureResource(MakeAtlas())));
  const int32_t stripes = set.AddImage(
      "stripes", ImageSetEntry{ISHorizontalTile | ISVerticalTile, 0, 0, 0.5f, 1, 2, 4});
  const int32_t blue = set.AddImage("blue", ImageSetEntry{0, 0.5f, 0, 1, 1, 2, 4});
  // Sharp texels, so the comparison is exact.
  context_.BeginPrimitive(6, &set, kIdentityTransform);
  context_.BeginTextured(&set, kDrawFlagNoFilter);
  context_.DrawImageSetImageTiled({4, 4, 20, 16}, stripes, 0xFFFFFFFF, false);
  context_.DrawImageSetImageTiled({30, 4, 10, 10}, blue, 0xFFFFFFFF, false);
  // A nine-part frame in the open primitive: blue corners, striped edges and centre.
  const int32_t frame_images[2] = {blue, stripes};
  const FrameStyleImages style{&set, frame_images, 2, 2};
  const int32_t parts[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
  context_.DrawImageSetFrame(&set, {4, 30, 30, 20}, style, 0, 0xFFFFFFFF, parts);
  const std::vector<uint32_t> ours = Drawn();
  cairo_surface_t* atlas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  {
    cairo_t* cr = cairo_create(atlas);
    for (int y = 0; y < 4; ++y) {
      cairo_rectangle(cr, 0, y, 2, 1);
      cairo_set_source_rgb(cr, y % 2 ? 0 : 1, y % 2 ? 1 : 0, 0);
      cairo_fill(cr);
    }
    cairo_rectangle(cr, 2, 0, 2, 4);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
  }
  const std::vector<uint32_t> ref = CairoReference([&](cairo_t* cr) {
    // The stripes' sub-image repeated from a region's corner.
    cairo_surface_t* sub = cairo_surface_create_for_rectangle(atlas, 0, 0, 2, 4);
    auto tile = [&](double x, double y, double w, double h) {
      cairo_pattern_t* tiles = cairo_pattern_create_for_surface(sub);
      cairo_pattern_set_extend(tiles, CAIRO_EXTEND_REPEAT);
      cairo_pattern_set_filter(tiles, CAIRO_FILTER_NEAREST);
      cairo_matrix_t at;
      cairo_matrix_init_translate(&at, -x, -y);
      cairo_pattern_set_matrix(tiles, &at);
      cairo_set_source(cr, tiles);
      cairo_rectangle(cr, x, y, w, h);
      cairo_fill(cr);
      cairo_pattern_destroy(tiles);
    };
    auto solid_blue = [&](double x, double y, double w, double h) {
      cairo_rectangle(cr, x, y, w, h);
      cairo_set_source_rgb(cr, 0, 0, 1);
      cairo_fill(cr);
    };
    tile(4, 4, 20, 16);
    solid_blue(30, 4, 10, 10);
    const double corners[4][2] = {{4, 30}, {32, 30}, {4, 46}, {32, 46}};
    for (const auto& corner : corners) {
      solid_blue(corner[0], corner[1], 2, 4);
    }
    tile(6, 30, 26, 4);   // top
    tile(6, 46, 26, 4);   // bottom
    tile(4, 34, 2, 12);   // left
    tile(32, 34, 2, 12);  // right
    tile(6, 34, 26, 12);  // centre
    cairo_surface_destroy(sub);
  });
  cairo_surface_destroy(atlas);
  EXPECT_EQ(CompareSolid(ours, ref, 0), kSize * kSize);
}

TEST_F(SoftwareWidgetRenderTest, ImagesFlipAndAdd) {
  SoftwareTexture atlas = *MakeAtlas();
  const float white[4] = {1, 1, 1, 1};
  // Flipped horizontally the blue half comes first.
  context_.DrawImage(&atlas, nullptr, {0, 0, 8, 8}, white, kWidgetImageFlipU | kWidgetImageNoFilter,
                     nullptr, kIdentityTransform, false);
  // Additive red over the flipped image's blue gives magenta.
  const float half_red[4] = {1, 0, 0, 1};
  SoftwareTexture plain(1, 1, {0xFFFFFFFF});
  context_.DrawImage(&plain, nullptr, {0, 0, 4, 4}, half_red, kWidgetImageAdditive, nullptr,
                     kIdentityTransform, false);
  const std::vector<uint32_t> ours = Drawn();
  EXPECT_EQ(ours[1 * kSize + 1], 0xFFFF00FFu);  // blue + red
  // Texel rows are two pixels high: row 0 red, row 1 green.
  EXPECT_EQ(ours[2 * kSize + 6], 0xFF00FF00u);
  EXPECT_EQ(ours[1 * kSize + 6], 0xFFFF0000u);
  EXPECT_EQ(ours[1 * kSize + 9], 0u);
}

// A texture whose pixels change (a video's frame) is drawn with its new pixels, not a copy kept
// from before.
TEST_F(SoftwareWidgetRenderTest, ATextureDrawsItsChangedPixels) {
  SoftwareTexture frame(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
  const float white[4] = {1, 1, 1, 1};
  context_.DrawImage(&frame, nullptr, {0, 0, 4, 4}, white, 0, nullptr, kIdentityTransform, false);
  EXPECT_EQ(Drawn()[1 * kSize + 1], 0xFFFF0000u);
  frame.SetPixels(2, 2, std::vector<uint32_t>(4, 0xFF0000FFu));
  context_.DrawImage(&frame, nullptr, {0, 0, 4, 4}, white, 0, nullptr, kIdentityTransform, false);
  EXPECT_EQ(Drawn()[1 * kSize + 1], 0xFF0000FFu);
}

// A blur over a rectangle that is not a number anywhere draws nothing, with or without a mask;
// a finite one, however far it reaches, blurs what lies inside the target.
TEST_F(SoftwareWidgetRenderTest, EffectsOverNonFiniteRectanglesDrawNothing) {
  // White left, black right: a blur across the edge changes pixels beside it.
  SoftwareTexture edge(2, 1, {0xFFFFFFFFu, 0xFF000000u});
  const float white[4] = {1, 1, 1, 1};
  context_.DrawImage(&edge, nullptr, {0, 0, kSize, kSize}, white, WidgetFlags::NOFILTER, nullptr,
                     kIdentityTransform, false);
  const std::vector<uint32_t> before = Drawn();
  ASSERT_NE(before[kSize / 2 - 1], before[kSize / 2]);
  SoftwareTexture mask(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const WidgetRect non_finite[] = {
      {nan, 0, kSize, kSize}, {0, nan, kSize, kSize}, {0, 0, nan, kSize},        {0, 0, kSize, nan},
      {-inf, 0, inf, kSize},  {0, 0, inf, inf},       {-inf, -inf, kSize, kSize}};
  for (const WidgetTexture* with_mask :
       {static_cast<const WidgetTexture*>(nullptr), static_cast<const WidgetTexture*>(&mask)}) {
    for (const WidgetRect& rect : non_finite) {
      WidgetEffectParameters parameters;
      parameters.rect = rect;
      parameters.strength = 1.0f;
      parameters.mask = with_mask;
      context_.DrawEffect(parameters);
      EXPECT_EQ(Drawn(), before) << rect.x << " " << rect.y << " " << rect.width << " "
                                 << rect.height << (with_mask ? " masked" : "");
    }
  }
  WidgetEffectParameters far;
  far.rect = {-1e30f, -1e30f, 3e30f, 3e30f};
  far.strength = 1.0f;
  far.mask = &mask;
  context_.DrawEffect(far);
  EXPECT_NE(Drawn()[kSize / 2], before[kSize / 2]) << "a finite rectangle blurs";
}

}  // namespace
}  // namespace tsr
