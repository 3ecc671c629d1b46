// A font file of any content, as a font resource hands it to the font factory: it is opened,
// and when it opens, a few texts (Latin, a surrogate pair, CJK, malformed UTF-8) are measured
// and drawn into a small target. Measures must stay finite and draws inside the target.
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

tsr::SoftwareRenderer& Renderer() {
  static tsr::SoftwareRenderer* renderer = [] {
    auto* made = new tsr::SoftwareRenderer();
    made->AddOutput(64, 32);
    made->SetRenderTarget(0, tsr::kBackBufferTarget);
    return made;
  }();
  return *renderer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) size = kMaxInputBytes;
  std::vector<uint8_t> bytes(data, data + size);
  tsr::SoftwareWidgetFont* font =
      tsr::SoftwareWidgetFont::CreateFromBytes(std::move(bytes), 16.0f, Renderer());
  if (font == nullptr) return 0;
  tsr::AddFontReference(font);
  const uint32_t codepoints[] = {'A', 'g', 0x4E2D, 0x1F600, 0xD800, 0x110000};
  tsr::WidgetTextSize measured{};
  font->MeasureCodepoints(codepoints, 6, measured, 1.0f, nullptr);
  if (!std::isfinite(measured.width) || !std::isfinite(measured.height)) __builtin_trap();
  const char utf8[] = "Wg\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC0\xAF";
  font->MeasureText(utf8, static_cast<int32_t>(std::strlen(utf8)), measured, 2.0f, nullptr);
  font->BeginText(0, 0, nullptr, 0, 0.0f, nullptr);
  font->DrawCodepoints(0, 2.0f, 2.0f, codepoints, 6, 0xFFFFFFFF, 0.0f, 1.0f, 1.0f);
  font->DrawText(0, 2.0f, 2.0f, utf8, static_cast<int32_t>(std::strlen(utf8)), 0xFFFFFFFF, 0.0f,
                 1.0f, 1.0f);
  font->EndText(0);
  tsr::ReleaseFontReference(font);
  return 0;
}
