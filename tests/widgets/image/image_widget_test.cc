// Image widgets from a layout: their flags and loads, the slot index checks, failed loads, the
// measured size with a shadow, and the pixels of a shadowed, flipped picture drawn through the
// software renderer against cairo painting the atlas sub-image.
#include "widgets/image/image_widget.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/render/software_renderer.h"
#include "platform/render/software_widget_renderer.h"
#include "support/process/capture_log.h"
#include "widgets/draw/draw_context.h"
#include "widgets/draw/draw_test_tools.h"
#include "widgets/draw/recording_widget_renderer.h"
#include "widgets/image/image_widget_class.h"
#include "widgets/imageset/image_files.h"

namespace tsr::test {
namespace {

// Side of the square target. The renderer, the clip rectangle, the cairo surface and the pixel
// indices all use it, so the two pictures can be compared index by index.
constexpr int kSize = 64;

class ImageWidgetTest : public ImageFilesTest {
 protected:
  // Loads the layout, then builds its widgets. If the layout cannot be loaded the result is a null
  // root, which callers have to assert on before looking up widgets.
  RefPtr<Widget> LoadLayout() {
    RefPtr<WidgetLayout> layout;
    manager_.LoadLayout(layout, PathName("$tests:widgets/images.layout"), 0);
    RefPtr<Widget> root;
    if (layout) manager_.CreateWidgetsFromLayout(root, layout.Get(), nullptr, 0);
    return root;
  }

  // Makes an image widget through its registered class, with no picture loaded. The returned
  // pointer is borrowed: held_ owns the widget, so a second call in the same test would release
  // the first one. Null if the class or the cast fails.
  ImageWidget* MakeImage() {
    auto* kind = ItemCast<ImageWidgetClass>(manager_.FindWidgetClass(ImageWidget::kClassHash));
    EXPECT_NE(kind, nullptr);
    held_ = RefPtr<Widget>(kind ? kind->CreateWidget() : nullptr);
    return ItemCast<ImageWidget>(held_.Get());
  }

  RefPtr<Widget> held_;
};

TEST_F(ImageWidgetTest, LayoutSetsFlagsAndLoadsPictures) {
  std::string log;
  RefPtr<Widget> root;
  // The loads happen while the widgets are being built, so the whole build runs inside the capture
  // to catch the message about the missing texture.
  log = CaptureLog([&] { root = LoadLayout(); });
  ASSERT_TRUE(root);
  auto* shadowed = ItemCast<ImageWidget>(root->FindWidget("Shadowed"));
  auto* flipped = ItemCast<ImageWidget>(root->FindWidget("Flipped"));
  auto* missing = ItemCast<ImageWidget>(root->FindWidget("Missing"));
  ASSERT_TRUE(shadowed && flipped && missing);

  // Default tiling is Stretch, default blending Blend.
  EXPECT_EQ(shadowed->GetFlags() & 0x3FF00000u,
            uint32_t{WidgetFlags::FLIPU | WidgetFlags::NOFILTER | WidgetFlags::STRETCH |
                     WidgetFlags::NOWRAP | WidgetFlags::BLEND});
  // An explicit rotation of 0 still marks the widget rotated.
  EXPECT_EQ(flipped->GetFlags() & 0x3FF00000u,
            uint32_t{WidgetFlags::FLIPV | WidgetFlags::NOFILTER | WidgetFlags::NOWRAP |
                     WidgetFlags::BLEND | WidgetFlags::ADDITIVE | kImageWidgetRotatedFlag});

  // The image set image and the texture were loaded into slot 0; the missing one logged.
  const ImageWidgetSlot& set_slot = shadowed->GetSlot(0);
  // A u_max of 0.5 on a texture 8 texels wide means the set image ends at texel 4, while the plain
  // texture below reports the full 8 by 4.
  ASSERT_NE(set_slot.entry, nullptr);
  EXPECT_FLOAT_EQ(set_slot.entry->u_max, 0.5f);
  ASSERT_TRUE(set_slot.texture);
  EXPECT_EQ(set_slot.texture->GetTexture()->GetWidth(), 8u);
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_TRUE(flipped->GetImageSize(0, width, height));
  EXPECT_EQ(width, 8);
  EXPECT_EQ(height, 4);
  // A picture that cannot be loaded leaves the slot empty but does not stop the widget from being
  // created.
  EXPECT_FALSE(missing->GetSlot(0).texture);
  EXPECT_NE(log.find("cannot load '$tex:none.tdds'"), std::string::npos) << log;
}

TEST_F(ImageWidgetTest, SlotIndicesOutsideZeroToSevenAreRefused) {
  ImageWidget* image = MakeImage();
  ASSERT_NE(image, nullptr);
  const ResourceName atlas = PathName("$tex:atlas.tdds");
  const ResourceName set = PathName("$tests:widgets/plain.imageset");
  // Selects the last valid slot first, so that each refused index can be seen to leave the
  // selection at 7.
  ASSERT_TRUE(image->SetImage(7));
  // The two nearest values outside the range and the lowest 32-bit integer, written as a
  // subtraction because its positive part does not fit an int literal.
  for (int32_t index : {-1, 8, -2147483647 - 1}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(image->SetImage(index));
    EXPECT_EQ(image->GetImage(), 7);
    EXPECT_FALSE(image->LoadImageTexture(index, atlas));
    EXPECT_FALSE(image->LoadImageFromSet(index, set, "quad"));
    image->SetImageTexture(index, nullptr);
    // Starts from -5 to show that a refused call writes zeros instead of leaving the outputs
    // alone.
    int32_t width = -5;
    int32_t height = -5;
    EXPECT_FALSE(image->GetImageSize(index, width, height));
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
  // The same loads succeed at the edges of the range.
  EXPECT_TRUE(image->LoadImageTexture(0, atlas));
  EXPECT_TRUE(image->LoadImageFromSet(7, set, "quad"));
  int32_t width = 0;
  int32_t height = 0;
  EXPECT_TRUE(image->GetImageSize(7, width, height));
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 4);
}

// The two kinds of load fail differently. Slot 1 is filled first, so the failed set loads can be
// seen to keep its entry, whereas the failed texture load leaves neither entry nor texture.
TEST_F(ImageWidgetTest, FailedLoadsAnswerFalse) {
  ImageWidget* image = MakeImage();
  ASSERT_NE(image, nullptr);
  const ResourceName set = PathName("$tests:widgets/plain.imageset");
  const ResourceName no_set = PathName("$tests:widgets/none.imageset");
  const ResourceName no_texture = PathName("$tex:none.tdds");
  ASSERT_TRUE(image->LoadImageFromSet(1, set, "quad"));
  const std::string log = CaptureLog([&] {
    // A failed set load leaves the slot as it was.
    EXPECT_FALSE(image->LoadImageFromSet(1, no_set, "quad"));
    EXPECT_FALSE(image->LoadImageFromSet(1, set, "missing"));
    EXPECT_FALSE(image->LoadImageFromSet(1, set, nullptr));
    EXPECT_NE(image->GetSlot(1).entry, nullptr);
    // A texture load empties the slot first.
    EXPECT_FALSE(image->LoadImageTexture(1, no_texture));
    EXPECT_EQ(image->GetSlot(1).entry, nullptr);
    EXPECT_FALSE(image->GetSlot(1).texture);
    EXPECT_FALSE(image->LoadMaskFromSet(no_set, "quad"));
    EXPECT_FALSE(image->LoadMaskFromSet(set, "missing"));
    EXPECT_FALSE(image->AlphaMaskTexture(no_texture));
  });
  // The three failed mask loads above leave no mask behind, and a later good load still works.
  EXPECT_EQ(image->GetMaskTexture(), nullptr);
  EXPECT_NE(log.find("ImageWidget::AlphaMaskTexture can't load '$tex:none.tdds'"),
            std::string::npos)
      << log;
  EXPECT_TRUE(image->LoadMaskFromSet(set, "quad"));
  EXPECT_NE(image->GetMaskTexture(), nullptr);
}

TEST_F(ImageWidgetTest, MeasureRotationAndClampedSetters) {
  ImageWidget* image = MakeImage();
  ASSERT_NE(image, nullptr);
  image->SetShadowOffset({4, -2});
  image->SetShadowSizeIncrease({1, 1});
  // With no picture loaded the result fits a base of 32 by 32: 32 + 4 + 1 = 37 across and 32 + 2 +
  // 1 = 35 down. The offset of -2 therefore counts by its size, not its sign.
  const Vector2 measured = image->Measure({0, 0}, 0);
  EXPECT_EQ(measured.x, 37.0f);
  EXPECT_EQ(measured.y, 35.0f);
  image->SetRotation(30.0f);
  EXPECT_NE(image->GetFlags() & kImageWidgetRotatedFlag, 0u);
  // Both 0 and NaN clear the rotated flag, unlike a rotation of 0 given in a layout. The 30
  // degrees set before each one make sure there is a flag to clear.
  for (float cleared : {0.0f, std::nanf("")}) {
    image->SetRotation(30.0f);
    image->SetRotation(cleared);
    EXPECT_EQ(image->GetFlags() & kImageWidgetRotatedFlag, 0u);
  }
  // Progress is limited to 1, saturation is raised to 0 and the mode stops at 3, but a range of
  // 1.5 is kept as it is.
  image->SetMaskProgress(1.5f);
  image->SetMaskRange(1.5f);
  image->SetSaturation(-1.0f);
  image->SetMaskMode(7);
  EXPECT_EQ(image->GetMaskProgress(), 1.0f);
  EXPECT_EQ(image->GetMaskRange(), 1.5f);
  EXPECT_EQ(image->GetSaturation(), 0.0f);
  EXPECT_EQ(image->GetMaskMode(), 3);
  WidgetMaskParameters mask;
  image->FillMaskParameters(mask);
  // The range sent to the renderer depends on the mode: mode 3 passes the set 1.5 and inverts,
  // while mode 1 replaces it with -1.
  EXPECT_EQ(mask.range, 1.5f);
  EXPECT_EQ(mask.invert, 1);
  image->SetMaskMode(1);
  image->FillMaskParameters(mask);
  EXPECT_EQ(mask.range, -1.0f);
}

// Premultiplied pixels of the bound target.
std::vector<uint32_t> TargetPixels(SoftwareRenderer& renderer) {
  return test::PremultipliedPixels(renderer, kSize, kSize);
}

TEST_F(ImageWidgetTest, ShadowAndFlipsMatchPaintedSubImages) {
  RefPtr<Widget> root;
  CaptureLog([&] { root = LoadLayout(); });
  ASSERT_TRUE(root);
  auto* shadowed = ItemCast<ImageWidget>(root->FindWidget("Shadowed"));
  auto* flipped = ItemCast<ImageWidget>(root->FindWidget("Flipped"));
  ASSERT_TRUE(shadowed && flipped);
  // The shadow offset of 4 is taken out of the 32 pixels, so the picture covers 4 to 32 and the
  // shadow 8 to 36 on both axes. The cairo rectangles below use the same numbers.
  shadowed->SetScreenRect({4, 4, 32, 32});
  // Blended additively over black the flipped texture shows as it is.
  flipped->SetScreenRect({40, 40, 16, 8});

  SoftwareRenderer renderer;
  SoftwareWidgetRenderer widgets(renderer);
  ResetWidgetDrawState();
  renderer.AddOutput(kSize, kSize);
  renderer.SetClearColor(0);
  renderer.SetRenderTarget(0, kBackBufferTarget);
  renderer.Clear(0, kClearColor, nullptr, nullptr);
  WidgetDrawContext context;
  context.renderer = &widgets;
  context.clip_rect = {0, 0, kSize, kSize};
  for (ImageWidget* image : {shadowed, flipped}) {
    // Draw is called directly here, so the test itself puts each widget's flags into the context.
    context.widget_flags = image->GetFlags();
    image->Draw(&context);
  }
  context.EndAndReleaseFont();
  const std::vector<uint32_t> ours = TargetPixels(renderer);

  // cairo: the atlas, its left quarter flipped left-right into the picture over a black shadow
  // 4 pixels down and right, and the whole atlas flipped top-bottom.
  const std::vector<uint32_t> atlas_pixels = AtlasPixels();
  // cairo uses these pixels in place without copying them, so atlas_pixels must outlive the
  // surface. The cast only satisfies the signature: the atlas is painted from, not into.
  cairo_surface_t* atlas = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(atlas_pixels.data())),
      CAIRO_FORMAT_ARGB32, 8, 4, 8 * 4);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, 8, 8, 28, 28);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill(cr);
  auto paint = [&](double x, double y, double w, double h, double sx, double sy, double u0,
                   double v0, double flip_x, double flip_y) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(atlas);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // Device (x, y) to atlas texels: undo the placement, the scale and the flip.
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    // cairo applies the last call to a point first. For the flipped picture, the centre of pixel
    // (5, 10) is (5.5, 10.5); less (4, 4) that is (1.5, 6.5), scaled by -1/7 and 1/7 it is about
    // (-0.21, 0.93), and adding 28 / 7 = 4 gives (3.79, 0.93), the fourth texel of the first row.
    cairo_matrix_translate(&m, u0 + (flip_x < 0 ? w / sx : 0), v0 + (flip_y < 0 ? h / sy : 0));
    cairo_matrix_scale(&m, flip_x / sx, flip_y / sy);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
  };
  // The scales follow from the sizes: 4 texels over 28 pixels give 7, and below, 8 by 4 texels
  // over 16 by 8 pixels give 2.
  paint(4, 4, 28, 28, 7, 7, 0, 0, -1, 1);
  paint(40, 40, 16, 8, 2, 2, 0, 0, 1, -1);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<uint32_t> ref(kSize * kSize);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < kSize; ++y) {
    // Copied row by row because cairo chooses the stride, which may be wider than the pixels of a
    // row.
    std::memcpy(&ref[y * kSize], data + y * cairo_image_surface_get_stride(surface), kSize * 4);
  }
  cairo_surface_destroy(surface);
  cairo_surface_destroy(atlas);

  int differing = 0;
  for (int i = 0; i < kSize * kSize; ++i) {
    // The counter moves only on a mismatch, so it counts every differing pixel while only the
    // first five are printed.
    if (ours[i] != ref[i] && differing++ < 5) {
      ADD_FAILURE() << "pixel " << i % kSize << "," << i / kSize << " ours " << std::hex << ours[i]
                    << " cairo " << ref[i];
    }
  }
  EXPECT_EQ(differing, 0);
  // The picture is there at all: its flipped first column is the atlas's white fourth.
  EXPECT_EQ(ours[10 * kSize + 5], 0xFFFFFFFFu);
  // Pixel (34, 34) lies beyond the picture, which ends at 32, but inside the shadow, which ends at
  // 36, so it must be opaque black.
  EXPECT_EQ(ours[34 * kSize + 34], 0xFF000000u);
}

// The shadow needs alpha in both the shadow colour and the context colour.
TEST_F(ImageWidgetTest, NoShadowWithoutContextAlpha) {
  ImageWidget* image = MakeImage();
  ASSERT_NE(image, nullptr);
  image->SetShadowOffset({4, 4});
  image->SetScreenRect({0, 0, 32, 32});
  struct Case {
    float alpha;
    std::vector<std::string> images;
  };
  // Flags: the shadow's carry SHADOW (0x400000).
  const Case cases[] = {
      {1.0f, {"DrawImage 4 4 28 28 400000 1", "DrawImage 0 0 28 28 0 1"}},
      {0.0f, {"DrawImage 0 0 28 28 0 1"}},
  };
  for (const Case& c : cases) {
    RecordingWidgetRenderer recorder;
    WidgetDrawContext context;
    context.renderer = &recorder;
    // Element 3 is the alpha of the context colour.
    context.colour[3] = c.alpha;
    image->Draw(&context);
    context.EndAndReleaseFont();
    std::vector<std::string> images;
    for (const std::string& call : recorder.calls) {
      // Other recorded calls are ignored, so the test depends only on the image draws and their
      // order, shadow before picture.
      if (call.starts_with("DrawImage")) images.push_back(call);
    }
    EXPECT_EQ(images, c.images) << c.alpha;
  }
}

}  // namespace
}  // namespace tsr::test
