#pragma once
// Laid-out text: lines and break units that point into a UTF-16 text they do not own. They stay
// valid only while that text is unchanged; every text change rebuilds them.

#include <cstdint>

#include "platform/widget_font.h"
#include "system/containers/generic_array.h"
#include "system/containers/local_array.h"

namespace tsr {

struct TextLine {
  const char16_t* text;
  uint32_t length;
};

using TextLineArray = GenericArray<TextLine>;

// A wrapped layout and the font size it was made at. Most captions wrap into a few lines, so
// they stay inline.
struct FittedTextLines {
  static constexpr uint32_t kInlineLines = 16;
  LocalArray<TextLine, kInlineLines> lines;
  float font_size = 0.0f;
};

// A run of 32-bit code points, as rich text keeps its characters.
struct CodeRun {
  const uint32_t* codes;
  uint32_t length;
};

// The largest font size a layout takes, in the font's units; the smallest is 0. Sizes reach the
// widgets from scripts and layout files unchecked: held to [0, kMaxFontSize], the fitting
// searches take few steps and their arithmetic cannot overflow.
inline constexpr int32_t kMaxFontSize = 4096;
constexpr int32_t ClampFontSize(int32_t size) {
  return size < 0 ? 0 : (size > kMaxFontSize ? kMaxFontSize : size);
}

// How a text widget's text is measured: its font and style, offset, line spacing and the
// range its font size may take. Sizes are in the font's units; the scale at a size is the size
// over the font's native height.
struct TextLayoutStyle {
  WidgetFont* font = nullptr;
  const WidgetTextStyle* text_style = nullptr;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float line_spacing = 0.0f;
  int32_t desired_size = 0;
  int32_t min_size = 0;
  // 0 word wrapping (units separated by spaces), 1 character wrapping (East Asian texts).
  int32_t wrap_mode = 0;
};

enum TextWrapMode : int32_t { kWordWrap = 0, kCharacterWrap = 1 };

}  // namespace tsr
