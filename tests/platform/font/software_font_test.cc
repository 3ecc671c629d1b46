/*
 * Checks the software font by drawing into a small render target and looking at the alpha of its
 * pixels. The fixture sets up a cleared target and a default font; a test measures or draws, then
 * reads the target back as a packed array. The drawing is compared with Pango's own, with clip and
 * scissor edges, with styled variants of itself, or with a font opened directly. Other cases cover
 * text decoding, fallback fonts and their search limit, and fonts made from bytes.
 */
#include "platform/font/software_font.h"

#include <gtest/gtest.h>

#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/render/software_widget_renderer.h"

// Fontconfig keeps its configuration and pattern caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by name, hence the C linkage, and ignores leaks whose
  // stack matches the text after "leak:".
  return "leak:libfontconfig.so\n";
}

namespace tsr {
namespace {

// The render target and the Cairo surface share this size, so their pixels can be compared index
// by index.
constexpr int kWidth = 256;
constexpr int kHeight = 48;
constexpr float kPixelSize = 20.0f;

struct FontFixture {
  FontFixture() {
    // The output has to exist before its back buffer can be made the target, and the clear then
    // leaves alpha 0, so that any alpha found later is ink.
    renderer.AddOutput(kWidth, kHeight);
    renderer.SetClearColor(0);
    renderer.SetRenderTarget(0, kBackBufferTarget);
    renderer.Clear(0, kClearColor, nullptr, nullptr);
    font = SoftwareWidgetFont::CreateDefault(kPixelSize, renderer);
    AddFontReference(font);
  }
  // The body runs before the members are destroyed, so the font is let go while the renderer it
  // was created with still exists.
  ~FontFixture() { ReleaseFontReference(font); }

  // The alpha of every pixel of the target.
  std::vector<uint8_t> Alpha() {
    // Rows of the copy are stride bytes apart, which may be more than 4 * kWidth. The result is
    // packed, with pixel (x, y) at y * kWidth + x.
    std::unique_ptr<RenderTargetCopy> copy = renderer.CopyRenderTarget(true);
    std::vector<uint8_t> alpha(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        alpha[y * kWidth + x] = copy->pixels[y * copy->stride + x * 4 + 3];
    }
    return alpha;
  }

  SoftwareRenderer renderer;
  SoftwareWidgetFont* font = nullptr;
};

// Pango lays out `text` in the default family at kPixelSize with kerning off, top-left at
// (x, top); returns the alpha of the drawing and the baseline.
std::vector<uint8_t> PangoReference(const char* text, double x, double top, double& baseline) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoContext* context = pango_layout_get_context(layout);
  cairo_font_options_t* options = cairo_font_options_create();
  // Hinting would snap outlines and advances to the pixel grid. It is switched off here, as are
  // rounded glyph positions below, so that glyphs stay at fractional positions.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  // Gray antialiasing gives one coverage value per pixel, which can be compared as alpha; subpixel
  // modes would differ by colour channel.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
  // The layout does not notice changes made to its context by itself; this call makes it lay out
  // afresh.
  pango_layout_context_changed(layout);
  PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
  // An absolute size is in device units rather than points: 20 pixels are passed as 20 * 1024 =
  // 20480.
  pango_font_description_set_absolute_size(description, kPixelSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  // The layout has taken its own copy, so the description can be freed at once.
  pango_font_description_free(description);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_features_new("kern 0"));
  pango_layout_set_attributes(layout, attributes);
  // The layout holds its own reference to the list by now, and the list owns the attribute
  // inserted above.
  pango_attr_list_unref(attributes);
  pango_layout_set_text(layout, text, -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, top);
  pango_cairo_show_layout(cr, layout);
  // Pango gives the baseline from the top of the layout in its own units, so it is scaled to
  // pixels before top is added.
  baseline = top + static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  g_object_unref(layout);
  cairo_destroy(cr);
  // Pending drawing must be written out before the pixels are read directly.
  cairo_surface_flush(surface);
  std::vector<uint8_t> alpha(kWidth * kHeight);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kHeight; ++y) {
    // An ARGB32 pixel is a native 32-bit word with alpha in its high byte, which is byte 3 on a
    // little-endian machine.
    for (int px = 0; px < kWidth; ++px) alpha[y * kWidth + px] = data[y * stride + px * 4 + 3];
  }
  cairo_surface_destroy(surface);
  return alpha;
}

TEST(SoftwareFontTest, TextMatchesPangoWithKerningOff) {
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  // "AV" and "To" are kerned pairs: kerning on would move the later glyphs.
  const char* text = "AVATAR To Widget";
  double baseline = 0.0;
  const std::vector<uint8_t> ref = PangoReference(text, 4.0, 6.0, baseline);
  // The two sides may place the baseline differently below the top, so the baselines are lined up
  // instead: DrawText gets the top that puts its own baseline on Pango's.
  const float top = static_cast<float>(baseline) - fixture.font->GetAscent(kPixelSize);
  fixture.font->BeginText(0, 0, nullptr, 0, 0.0f, nullptr);
  fixture.font->DrawText(0, 4.0f, top, text, static_cast<int32_t>(std::strlen(text)), 0xFF000000,
                         0.0f, 1.0f, 1.0f);
  fixture.font->EndText(0);
  const std::vector<uint8_t> ours = fixture.Alpha();
  int inked = 0;
  int differing = 0;
  for (int i = 0; i < kWidth * kHeight; ++i) {
    if (ref[i] > 0) ++inked;
    // Small differences in antialiasing are let through, up to 24 of 255; a glyph that has moved
    // changes its edge pixels by far more.
    if (std::abs(ours[i] - ref[i]) > 24) ++differing;
  }
  EXPECT_GT(inked, 400);
  // At most 2 percent of the inked pixels may differ: with 500 inked, 10. The ink count above
  // keeps two blank drawings from passing.
  EXPECT_LE(differing, inked / 50) << "of " << inked;
}

TEST(SoftwareFontTest, MeasuresScalesAndClips) {
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  WidgetTextSize native{};
  WidgetTextSize doubled{};
  // A scale of 0 measures like 1, at the native size, so the wide call at scale 2 has to give
  // twice its result.
  fixture.font->MeasureText("Hello", 5, native, 0.0f, nullptr);
  fixture.font->MeasureTextWide(u"Hello", 5, doubled, 2.0f, nullptr);
  EXPECT_GT(native.width, 20.0f);
  EXPECT_NEAR(doubled.width, 2.0f * native.width, 0.01f);
  EXPECT_NEAR(doubled.height, 2.0f * native.height, 0.01f);
  // The width metric is a wide character's advance at the native size, in whole pixels.
  WidgetTextSize w{};
  fixture.font->MeasureTextWide(u"W", 1, w, 1.0f, nullptr);
  EXPECT_EQ(fixture.font->GetWidthMetric(), static_cast<uint32_t>(std::ceil(w.width)));
  EXPECT_GT(fixture.font->GetWidthMetric(), 0u);
  // Clipped to the left half, nothing reaches the right half.
  const WidgetRect clip{0, 0, kWidth / 2.0f, kHeight};
  fixture.font->BeginText(0, 2, &clip, 0, 0.0f, nullptr);
  // The row of letters has to be long enough to cross column 128 without the clip, or an empty
  // right half would prove nothing.
  fixture.font->DrawTextWide(0, 2.0f, 2.0f, u"WWWWWWWWWWWWWWWWWWWW", 20, 0xFF000000, 0.0f, 1.0f,
                             1.0f);
  const std::vector<uint8_t> alpha = fixture.Alpha();
  int left = 0;
  int right = 0;
  for (int y = 0; y < kHeight; ++y) {
    // The condition picks which counter is raised: columns 0 to 127 count as left, 128 to 255 as
    // right.
    for (int x = 0; x < kWidth; ++x) (x < kWidth / 2 ? left : right) += alpha[y * kWidth + x] > 0;
  }
  EXPECT_GT(left, 100);
  EXPECT_EQ(right, 0);
}

// The leftmost inked column of the target, -1 when nothing is inked.
int LeftmostInk(const std::vector<uint8_t>& alpha) {
  // Columns are the outer loop, so the first ink met is the leftmost, whatever its row.
  for (int x = 0; x < kWidth; ++x) {
    for (int y = 0; y < kHeight; ++y) {
      if (alpha[y * kWidth + x] > 0) return x;
    }
  }
  return -1;
}

TEST(SoftwareFontTest, TextFollowsTheWidgetRendererTransformWhenAskedTo) {
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  SoftwareWidgetRenderer widgets(fixture.renderer);
  // As inside a render target whose origin lies at (100, 20) on screen.
  const WidgetMatrix shifted = {{1, 0, 0, -100}, {0, 1, 0, -20}, {0, 0, 1, 0}};
  widgets.SetTransform(0, shifted);
  fixture.font->FollowTransformOf(&widgets);
  fixture.font->BeginText(0, 0, nullptr, 0, 0.0f, nullptr);
  // The transform takes (110, 20) to (10, 0).
  fixture.font->DrawText(0, 110.0f, 20.0f, "I", 1, 0xFF000000, 0.0f, 1.0f, 1.0f);
  fixture.font->EndText(0);
  const int followed = LeftmostInk(fixture.Alpha());
  // Column 10 plus the letter's own left margin; the range leaves room for that margin and for a
  // soft edge.
  EXPECT_GE(followed, 8);
  EXPECT_LE(followed, 16);

  // Not following: the same call lands where it was asked for.
  fixture.renderer.Clear(0, kClearColor, nullptr, nullptr);
  fixture.font->FollowTransformOf(nullptr);
  fixture.font->BeginText(0, 0, nullptr, 0, 0.0f, nullptr);
  fixture.font->DrawText(0, 110.0f, 20.0f, "I", 1, 0xFF000000, 0.0f, 1.0f, 1.0f);
  fixture.font->EndText(0);
  // The shift is a whole number of pixels, so the letter is rasterised alike and lands exactly 100
  // columns further right.
  EXPECT_EQ(LeftmostInk(fixture.Alpha()), followed + 100);
}

TEST(SoftwareFontTest, TextHonoursTheScissorOfTheRendererItFollows) {
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  SoftwareWidgetRenderer widgets(fixture.renderer);
  fixture.font->FollowTransformOf(&widgets);
  // A list clipped to its left 40 pixels: a caption scrolled right of it must not show.
  WidgetRect previous;
  widgets.SetScissor(previous, 0, {0.0f, 0.0f, 40.0f, static_cast<float>(kHeight)});
  // The scissor set above is put into effect here, before the text is drawn.
  widgets.ApplyScissor(0);
  fixture.font->BeginText(0, 0, nullptr, 0, 0.0f, nullptr);
  fixture.font->DrawText(0, 10.0f, 10.0f, "IIIIIIIIII", 10, 0xFF000000, 0.0f, 1.0f, 1.0f);
  fixture.font->EndText(0);
  const std::vector<uint8_t> alpha = fixture.Alpha();
  // This also fails when nothing was drawn, as LeftmostInk then gives -1; the empty columns
  // checked next would not reveal that.
  EXPECT_GE(LeftmostInk(alpha), 10);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 40; x < kWidth; ++x) ASSERT_EQ(alpha[y * kWidth + x], 0) << x << " " << y;
  }
  // widgets is destroyed before the fixture and its font, so the font is detached first.
  fixture.font->FollowTransformOf(nullptr);
}

// Faces are regular; bold and italic are drawn from them: bold inks more, italic slants.
TEST(SoftwareFontTest, BoldInksMoreAndItalicLeansRight) {
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  struct Drawn {
    int ink = 0;
    int top_left = -1;     // leftmost ink of the topmost inked row
    int bottom_left = -1;  // and of the lowest
  };
  // Draws the same four letters with the given style on a cleared target, so the results differ by
  // style alone.
  auto draw = [&](uint8_t style_bits) {
    fixture.renderer.Clear(0, kClearColor, nullptr, nullptr);
    WidgetTextStyle style;
    style.style_bits = style_bits;
    fixture.font->BeginText(0, 0, nullptr, 0, 0.0f, &style);
    fixture.font->DrawText(0, 20.0f, 4.0f, "IIII", 4, 0xFF000000, 0.0f, 1.0f, 1.0f);
    fixture.font->EndText(0);
    const std::vector<uint8_t> alpha = fixture.Alpha();
    Drawn drawn;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Only pixels of at least about half coverage count, which keeps faint antialiased edges
        // out of the measurements.
        if (alpha[y * kWidth + x] < 128) continue;
        ++drawn.ink;
        // Rows are scanned from the top and each from the left, so the first hit is the leftmost
        // ink of the topmost row.
        if (drawn.top_left < 0) drawn.top_left = x;
      }
    }
    // Scans from the bottom and stops after the first row with ink.
    for (int y = kHeight - 1; y >= 0 && drawn.bottom_left < 0; --y) {
      for (int x = 0; x < kWidth; ++x) {
        if (alpha[y * kWidth + x] >= 128) {
          drawn.bottom_left = x;
          break;
        }
      }
    }
    return drawn;
  };
  const Drawn plain = draw(0);
  const Drawn bold = draw(kTextBold);
  const Drawn italic = draw(kTextItalic);
  ASSERT_GT(plain.ink, 50);
  // Bold needs more than a quarter extra: for 200 plain pixels, over 250.
  EXPECT_GT(bold.ink, plain.ink * 5 / 4);
  EXPECT_EQ(plain.top_left, plain.bottom_left);
  EXPECT_GE(italic.top_left, italic.bottom_left + 2);
}

TEST(SoftwareFontTest, FontFilesAndTexts) {
  SoftwareRenderer renderer;
  EXPECT_NE(SoftwareWidgetFont::FindFontFile("DejaVu Sans").find("DejaVuSans"), std::string::npos);
  // A path that does not exist and a file that holds no font both give null.
  EXPECT_EQ(SoftwareWidgetFont::Create("/nonexistent/font.ttf", 12.0f, renderer), nullptr);
  EXPECT_EQ(SoftwareWidgetFont::Create("/etc/hostname", 12.0f, renderer), nullptr);
  // One unit each for the one-, two- and three-byte forms, then the pair D83D DE00, which joins to
  // U+1F600 and takes four bytes, and last a lone surrogate, which becomes U+FFFD.
  const char16_t text[] = {u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0xD800};
  EXPECT_EQ(Utf16ToUtf8(text, 6), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tsr

namespace tsr {
namespace {

TEST(SoftwareFontTest, DecodesMalformedUtf8AsReplacement) {
  struct Case {
    const char* bytes;
    std::vector<uint32_t> codepoints;
  };
  // A broken sequence gives one U+FFFD for each longest part that could still have begun a valid
  // character. C0 and F5 can begin none, and A0 may not follow ED, so in those cases every byte
  // counts alone. E2 82 is a proper beginning and counts once. The z shows that decoding picks up
  // again after bad bytes.
  const Case cases[] = {
      {"a\xC3\xA9", {'a', 0xE9}},
      {"\xF0\x9F\x98\x80", {0x1F600}},
      {"\xC0\x80", {0xFFFD, 0xFFFD}},              // overlong
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // a surrogate
      {"\xF5\x80\x80\x80z", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 'z'}},
      {"\xE2\x82", {0xFFFD}},  // cut short: one maximal part
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> out;
    AppendUtf8Codepoints(c.bytes, static_cast<int32_t>(std::strlen(c.bytes)), out);
    EXPECT_EQ(out, c.codepoints) << c.bytes;
  }
}

TEST(SoftwareFontTest, CodepointsMeasureAsTheirText) {
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  const uint32_t codepoints[] = {'W', 'i', 'd', 0xE9, 't'};
  WidgetTextSize from_codepoints{};
  WidgetTextSize from_text{};
  EXPECT_TRUE(fixture.font->MeasureCodepoints(codepoints, 5, from_codepoints, 1.5f, nullptr));
  // The same five characters are 6 bytes here, as U+00E9 takes two in UTF-8.
  fixture.font->MeasureText("Wid\xC3\xA9t", 6, from_text, 1.5f, nullptr);
  EXPECT_GT(from_text.width, 30.0f);
  EXPECT_FLOAT_EQ(from_codepoints.width, from_text.width);
  EXPECT_FLOAT_EQ(from_codepoints.height, from_text.height);
  // An empty run is reported as false, and the size left from the earlier call is reset rather
  // than kept.
  EXPECT_FALSE(fixture.font->MeasureCodepoints(codepoints, 0, from_codepoints, 1.0f, nullptr));
  EXPECT_EQ(from_codepoints.width, 0.0f);
}

// DejaVu Sans has no CJK glyphs: they come from the fallback font, a full em wide, drawn as
// that font draws them (not as missing-glyph boxes).
TEST(SoftwareFontTest, CodePointsTheFontLacksComeFromAFallbackFont) {
  // The fontconfig pattern names no family, only a character the font must contain, U+4E2D.
  const std::string cjk_file = SoftwareWidgetFont::FindFontFile(":charset=4e2d");
  if (cjk_file.empty()) GTEST_SKIP() << "no CJK font";
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  EXPECT_EQ(fixture.font->GetFaceCount(), 1u);
  const uint32_t cjk[] = {0x4E2D, 0x6587};
  WidgetTextSize size{};
  fixture.font->MeasureCodepoints(cjk, 2, size, 1.0f, nullptr);
  // Two characters, each one em of 20 pixels wide, make 40.
  EXPECT_NEAR(size.width, 2.0f * kPixelSize, 0.5f);
  // A single face was added for both characters, so the fallback found for the first also served
  // the second.
  EXPECT_EQ(fixture.font->GetFaceCount(), 2u);

  // Takes the base type and clears first, so the fallback route and the directly opened font go
  // through the same steps.
  auto drawing_of = [&](WidgetFont* font) {
    fixture.renderer.Clear(0, kClearColor, nullptr, nullptr);
    font->DrawCodepoints(0, 2.0f, 2.0f, cjk, 2, 0xFF000000, 0.0f, 1.0f, 1.0f);
    return fixture.Alpha();
  };
  SoftwareWidgetFont* direct =
      SoftwareWidgetFont::Create(cjk_file.c_str(), kPixelSize, fixture.renderer);
  ASSERT_NE(direct, nullptr);
  // The test holds its own reference while it draws with this font, and gives it back once the
  // expected pixels are copied.
  AddFontReference(direct);
  const std::vector<uint8_t> expected = drawing_of(direct);
  ReleaseFontReference(direct);
  const std::vector<uint8_t> ours = drawing_of(fixture.font);
  int inked = 0;
  for (uint8_t alpha : ours) inked += alpha > 128;
  EXPECT_GT(inked, 100);
  int inked_expected = 0;
  for (uint8_t alpha : expected) inked_expected += alpha > 128;
  // Amounts of solid ink are compared rather than single pixels, with a tenth allowed either way;
  // missing-glyph boxes would be expected to ink a different amount.
  EXPECT_NEAR(inked, inked_expected, inked_expected / 10);
}

// Code points in no font (unassigned ones) each cost a fontconfig search, up to a cap; past it
// they measure as the missing glyph without one.
TEST(SoftwareFontTest, FallbackSearchesAreCapped) {
  FontFixture fixture;
  ASSERT_NE(fixture.font, nullptr);
  constexpr uint32_t kCap = FontFaceSet::kMaxFallbackSearches;
  // Filled downwards from 0x3FFFF with 200 more code points than the cap, so some are left over
  // once the searches are used up.
  std::vector<uint32_t> unassigned;
  // Plane 3 is unassigned in the fonts here: no font has these.
  for (uint32_t c = 0x30000 + 0x10000 - 1; unassigned.size() < kCap + 200; --c)
    unassigned.push_back(c);
  WidgetTextSize size{};
  fixture.font->MeasureCodepoints(unassigned.data(), static_cast<int32_t>(unassigned.size()), size,
                                  1.0f, nullptr);
  EXPECT_EQ(fixture.font->GetFallbackSearchCount(), kCap);
  EXPECT_GT(size.width, 0.0f);
  // Measured again, nothing is searched: every code point's entry is kept.
  fixture.font->MeasureCodepoints(unassigned.data(), static_cast<int32_t>(unassigned.size()), size,
                                  1.0f, nullptr);
  EXPECT_EQ(fixture.font->GetFallbackSearchCount(), kCap);
}

TEST(SoftwareFontTest, FontsFromBytes) {
  SoftwareRenderer renderer;
  std::ifstream file(SoftwareWidgetFont::FindFontFile("DejaVu Sans"), std::ios::binary);
  // Stream buffer iterators pass on raw bytes; formatted ones would skip those that look like
  // white space.
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  ASSERT_FALSE(bytes.empty());
  SoftwareWidgetFont* font = SoftwareWidgetFont::CreateFromBytes(bytes, 20.0f, renderer);
  ASSERT_NE(font, nullptr);
  AddFontReference(font);
  WidgetTextSize size{};
  font->MeasureText("Hello", 5, size, 1.0f, nullptr);
  EXPECT_GT(size.width, 20.0f);
  ReleaseFontReference(font);
  // Cut to 200 bytes, the data keeps the beginning of the font file but lacks most of what it
  // refers to, and creation must fail. The first font has been released by now, so changing the
  // vector cannot affect it.
  bytes.resize(200);
  EXPECT_EQ(SoftwareWidgetFont::CreateFromBytes(bytes, 20.0f, renderer), nullptr);
  EXPECT_EQ(SoftwareWidgetFont::CreateFromBytes({}, 20.0f, renderer), nullptr);
}

}  // namespace
}  // namespace tsr
