// A font file of any content, as a font resource hands it to the font factory: it is opened,
// and when it opens, a few texts (Latin with composed letters, a surrogate pair, CJK, malformed
// UTF-8) are measured and drawn at several sizes, stretched and with an outline and a shadow,
// into a target large enough that the glyphs land in it and are rasterised. Measures must stay
// finite.
//
// Nothing outlives an input: the target is made for it, and cairo's font caches (which keep
// faces, and so the input's bytes, for later draws) are emptied after it.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/font/software_font.h"
#include "platform/render/software_renderer.h"

// Fontconfig keeps its configuration and pattern caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// Fuzz inputs above this are cut: font tables past it only repeat the same parsers.
constexpr size_t kMaxInputBytes = 1 << 20;

struct Scale {
  float x;
  float y;
};

// Small, ordinary and large sizes of the 16-pixel font, one stretched in one direction.
constexpr Scale kScales[] = {{0.45f, 0.45f}, {1.0f, 1.0f}, {2.5f, 0.75f}, {3.0f, 3.0f}};

void Exercise(tsr::SoftwareWidgetFont& font) {
  const uint32_t codepoints[] = {'A', 'g',  0xE9,   0xC5,    '&',    '@',
                                 'W', 0xDF, 0x4E2D, 0x1F600, 0xD800, 0x110000};
  constexpr int32_t kCount = sizeof codepoints / sizeof codepoints[0];
  tsr::WidgetTextSize measured{};
  font.MeasureCodepoints(codepoints, kCount, measured, 1.0f, nullptr);
  if (!std::isfinite(measured.width) || !std::isfinite(measured.height)) __builtin_trap();
  const char utf8[] = "Wg\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC0\xAF";
  const auto utf8_length = static_cast<int32_t>(std::strlen(utf8));
  font.MeasureText(utf8, utf8_length, measured, 2.0f, nullptr);
  if (!std::isfinite(measured.width) || !std::isfinite(measured.height)) __builtin_trap();

  tsr::WidgetTextStyle styled{};
  styled.outline_size = 2;
  styled.outline_color = 0xFF000000;
  styled.shadow_size = 2;
  styled.shadow_color = 0xFF202020;
  styled.shadow_opacity = 0.5f;
  styled.shadow_offset_x = 1.5f;
  styled.shadow_offset_y = 1.5f;
  styled.style_bits = tsr::kTextItalic | tsr::kTextBold;
  font.BeginText(0, 0, nullptr, 0, 0.0f, nullptr);
  float y = 2.0f;
  for (const Scale& scale : kScales) {
    font.DrawCodepoints(0, 2.0f, y, codepoints, kCount, 0xFFFFFFFF, 0.0f, scale.x, scale.y);
    y += 16.0f * scale.y;
  }
  font.DrawText(0, 2.0f, 100.0f, utf8, utf8_length, 0xFFFFFFFF, 0.0f, 1.0f, 1.0f);
  font.EndText(0);
  font.BeginText(0, 0, nullptr, 0, 0.0f, &styled);
  font.DrawCodepoints(0, 4.0f, 60.0f, codepoints, 8, 0xFF80FF80, 1.0f, 1.0f, 1.0f);
  font.EndText(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) size = kMaxInputBytes;
  {
    tsr::SoftwareRenderer renderer;
    renderer.AddOutput(256, 128);
    renderer.SetRenderTarget(0, tsr::kBackBufferTarget);
    std::vector<uint8_t> bytes(data, data + size);
    tsr::SoftwareWidgetFont* font =
        tsr::SoftwareWidgetFont::CreateFromBytes(std::move(bytes), 16.0f, renderer);
    if (font != nullptr) {
      tsr::AddFontReference(font);
      Exercise(*font);
      tsr::ReleaseFontReference(font);
    }
  }
  // Every cairo object of the input is gone: the caches that would keep its faces go too.
  cairo_debug_reset_static_data();
  return 0;
}
