#pragma once
// The fonts behind the widgets' 2D draw context. A font is reference-counted with the engine's
// counting rules (an atomic count, a delete operation, a first-reference hook); the counting
// lives here because this layer sits below the engine core.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/widget_render.h"

namespace tsr {

// The text style a font draws with: the plain fields of the widgets' font properties.
struct WidgetTextStyle {
  uint32_t color = 0xFFFFFFFF;
  uint32_t disabled_color = 0xFF999999;
  int32_t outline_size = 0;
  uint32_t outline_color = 0;
  int32_t shadow_size = 0;
  uint32_t shadow_color = 0;
  float shadow_opacity = 0.0f;
  float sharpness = 1.0f;
  float shadow_offset_x = 0.0f;
  float shadow_offset_y = 0.0f;
  uint8_t style_bits = 0;  // bit 0 italic, bit 1 bold
  bool force_font = false;
};

// The largest outline (pixels): every draw of the text strokes a line of twice the size, which
// takes seconds at the largest ints, and outlines are a few pixels wide. Scripts asking for
// more get the VM's error; layout files are clamped.
inline constexpr int32_t kMaxTextOutlineSize = 256;

inline constexpr uint8_t kTextItalic = 1;
inline constexpr uint8_t kTextBold = 2;

struct WidgetTextSize {
  float width;
  float height;
};

class WidgetFont {
 public:
  explicit WidgetFont(float native_height) : native_height_(native_height) {}
  WidgetFont(const WidgetFont&) = delete;
  WidgetFont& operator=(const WidgetFont&) = delete;
  virtual ~WidgetFont() = default;

  virtual void Delete() { delete this; }
  virtual void OnFirstReference() {}
  int32_t RefCount() const { return count_.load(std::memory_order_acquire); }
  // The size in pixels at which the font is defined.
  float GetNativeHeight() const { return native_height_; }

  // clip_mode 2 clips to `clip`, 0 draws unclipped.
  virtual void BeginText(uint32_t context_id, int32_t clip_mode, const WidgetRect* clip,
                         int32_t reserved, float text_parameter, const WidgetTextStyle* style) = 0;
  virtual void DrawText(uint32_t context_id, float x, float y, const char* characters,
                        int32_t length, uint32_t colour, float extra, float scale_x,
                        float scale_y) = 0;
  virtual void DrawTextWide(uint32_t context_id, float x, float y, const char16_t* characters,
                            int32_t length, uint32_t colour, float extra, float scale_x,
                            float scale_y) = 0;
  virtual void EndText(uint32_t context_id) = 0;
  virtual void MeasureText(const char* characters, int32_t length, WidgetTextSize& out, float scale,
                           const WidgetTextStyle* style) = 0;
  virtual void MeasureTextWide(const char16_t* characters, int32_t length, WidgetTextSize& out,
                               float scale, const WidgetTextStyle* style) = 0;
  // Code points (UTF-32). A font that keeps no glyph table of its own goes through its UTF-16
  // operations; false when there is nothing to measure.
  virtual bool MeasureCodepoints(const uint32_t* codepoints, int32_t count, WidgetTextSize& out,
                                 float scale, const WidgetTextStyle* style) {
    const std::u16string wide = CodepointsToUtf16(codepoints, count);
    MeasureTextWide(wide.data(), static_cast<int32_t>(wide.size()), out, scale, style);
    return codepoints != nullptr && count > 0;
  }
  virtual void DrawCodepoints(uint32_t context_id, float x, float y, const uint32_t* codepoints,
                              int32_t count, uint32_t colour, float extra, float scale_x,
                              float scale_y) {
    const std::u16string wide = CodepointsToUtf16(codepoints, count);
    DrawTextWide(context_id, x, y, wide.data(), static_cast<int32_t>(wide.size()), colour, extra,
                 scale_x, scale_y);
  }

  // The width metric: the advance of a wide character ('W') at the native size, whole pixels
  // rounded up. Text entry keeps this much room free so the caret still shows after the last
  // character.
  virtual uint32_t GetWidthMetric() {
    WidgetTextSize size{0.0f, 0.0f};
    MeasureTextWide(u"W", 1, size, 1.0f, nullptr);
    return size.width > 0.0f ? static_cast<uint32_t>(std::ceil(size.width)) : 0u;
  }

  // Values above U+10FFFF and surrogates become U+FFFD.
  static std::u16string CodepointsToUtf16(const uint32_t* codepoints, int32_t count) {
    std::u16string out;
    for (int32_t i = 0; codepoints != nullptr && i < count; ++i) {
      uint32_t c = codepoints[i];
      if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
      if (c >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out += static_cast<char16_t>(c);
      }
    }
    return out;
  }

 private:
  friend void AddFontReference(WidgetFont* font);
  friend void ReleaseFontReference(WidgetFont* font);

  std::atomic<int32_t> count_{0};
  float native_height_;
};

inline void AddFontReference(WidgetFont* font) {
  if (font && font->count_.fetch_add(1, std::memory_order_acq_rel) == 0) font->OnFirstReference();
}
inline void ReleaseFontReference(WidgetFont* font) {
  if (font && font->count_.fetch_sub(1, std::memory_order_acq_rel) == 1) font->Delete();
}

}  // namespace tsr
