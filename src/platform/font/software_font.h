#pragma once
// SoftwareWidgetFont: a widget font over FreeType through cairo, drawing into the software
// renderer's bound target. A font names a TrueType or OpenType file; the default is what
// fontconfig matches for "DejaVu Sans". A code point the font lacks is drawn from the font
// fontconfig offers for it. Advances are unhinted and without kerning. The text's y is the top of
// its line: the baseline lies one ascent below it.
//
//   SoftwareWidgetFont* font = SoftwareWidgetFont::CreateDefault(18.0f, renderer);
//   AddFontReference(font);  // counted from here on

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/font/font_face_set.h"
#include "platform/render/software_renderer.h"
#include "platform/widget_font.h"
#include "platform/widget_render.h"

namespace tsr {

class SoftwareWidgetFont : public WidgetFont {
 public:
  // Null when the file is no font FreeType can open, or `native_height` is not above 0.
  static SoftwareWidgetFont* Create(const char* path, float native_height,
                                    SoftwareRenderer& target);
  // A font read from the bytes of a TrueType or OpenType file; null as Create.
  static SoftwareWidgetFont* CreateFromBytes(std::vector<uint8_t> bytes, float native_height,
                                             SoftwareRenderer& target);
  // The font fontconfig matches for "DejaVu Sans"; null when there is none.
  static SoftwareWidgetFont* CreateDefault(float native_height, SoftwareRenderer& target);
  // The file fontconfig matches for a family name; empty when there is none.
  static std::string FindFontFile(const char* family);

  ~SoftwareWidgetFont() override;

  // The distance from the top of a line to its baseline at that pixel size.
  float GetAscent(float pixel_size) const;

  // Text is placed through the widget renderer's current transform, as its geometry is: inside
  // a render target that does not start at the screen's origin the draw context shifts it
  // there. Null (the default) places text where it is asked for. The clip of BeginText is in
  // the bound target's pixels either way.
  void FollowTransformOf(WidgetRenderInterface* renderer) { transform_source_ = renderer; }

  void BeginText(uint32_t context_id, int32_t clip_mode, const WidgetRect* clip, int32_t reserved,
                 float text_parameter, const WidgetTextStyle* style) override;
  void DrawText(uint32_t context_id, float x, float y, const char* characters, int32_t length,
                uint32_t colour, float extra, float scale_x, float scale_y) override;
  void DrawTextWide(uint32_t context_id, float x, float y, const char16_t* characters,
                    int32_t length, uint32_t colour, float extra, float scale_x,
                    float scale_y) override;
  void EndText(uint32_t context_id) override;
  void MeasureText(const char* characters, int32_t length, WidgetTextSize& out, float scale,
                   const WidgetTextStyle* style) override;
  void MeasureTextWide(const char16_t* characters, int32_t length, WidgetTextSize& out, float scale,
                       const WidgetTextStyle* style) override;
  bool MeasureCodepoints(const uint32_t* codepoints, int32_t count, WidgetTextSize& out,
                         float scale, const WidgetTextStyle* style) override;
  void DrawCodepoints(uint32_t context_id, float x, float y, const uint32_t* codepoints,
                      int32_t count, uint32_t colour, float extra, float scale_x,
                      float scale_y) override;

  // The faces that drew or measured so far: the file's own and the fallbacks found.
  size_t GetFaceCount() const { return faces_->FaceCount(); }
  uint32_t GetFallbackSearchCount() const { return faces_->GetFallbackSearchCount(); }

 private:
  SoftwareWidgetFont(std::unique_ptr<FontFaceSet> faces, float native_height,
                     SoftwareRenderer& target);
  static SoftwareWidgetFont* Make(std::unique_ptr<FontFaceSet> faces, float native_height,
                                  SoftwareRenderer& target);

  float PixelSize(float scale) const;
  // A cairo context on the bound target with the clip and the font set: the one opened by
  // BeginText while its run lasts, else a new one (`owned` tells which).
  void* OpenTextContext(bool& owned);
  // Draws glyph runs of one face each: every shadow, then every outline, then the fills.
  void DrawGlyphs(float x, float y, const uint32_t* codepoints, int32_t count, uint32_t colour,
                  float scale);

  std::unique_ptr<FontFaceSet> faces_;
  SoftwareRenderer& target_;
  WidgetRenderInterface* transform_source_ = nullptr;
  int32_t clip_mode_ = 0;
  WidgetRect clip_{0.0f, 0.0f, 0.0f, 0.0f};
  WidgetTextStyle style_;
  void* run_context_ = nullptr;  // cairo_t of the open text run
  void* run_surface_ = nullptr;  // the target it draws on
  // Reused by the draws and the 8- and 16-bit measures.
  std::vector<uint32_t> scratch_codepoints_;
  struct DrawBuffers;
  std::unique_ptr<DrawBuffers> buffers_;
};

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* characters, int32_t length);
// Appends the code points; unpaired surrogates and each maximal malformed part of UTF-8
// become U+FFFD.
void AppendUtf16Codepoints(const char16_t* characters, int32_t length, std::vector<uint32_t>& out);
void AppendUtf8Codepoints(const char* characters, int32_t length, std::vector<uint32_t>& out);

}  // namespace tsr
