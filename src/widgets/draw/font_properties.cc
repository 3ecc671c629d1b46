/*
 * Keeps the font reference of a text style balanced: copying and assignment both go through
 * SetFont, and the destructor through Release.
 */
#include "widgets/draw/font_properties.h"

namespace tsr {

FontProperties::FontProperties(const FontProperties& other)
    : font_name(other.font_name), style(other.style) {
  SetFont(other.font);
}

FontProperties& FontProperties::operator=(const FontProperties& other) {
  if (this != &other) {
    SetFont(other.font);
    font_name = other.font_name;
    style = other.style;
  }
  return *this;
}

void FontProperties::Release() {
  ReleaseFontReference(font);
  // Cleared so that the destructor, running after an explicit Release, does not drop the same
  // reference twice.
  font = nullptr;
  font_name.Release();
}

void FontProperties::SetFont(WidgetFont* new_font) {
  // The new reference comes first: if new_font is already held with a count of 1, releasing first
  // would take it to 0.
  AddFontReference(new_font);
  ReleaseFontReference(font);
  font = new_font;
}

bool SameTextStyle(const FontProperties& a, const FontProperties& b) {
  const WidgetTextStyle& x = a.style;
  const WidgetTextStyle& y = b.style;
  // Fonts compare by address.
  return a.font == b.font && x.color == y.color && x.disabled_color == y.disabled_color &&
         x.outline_size == y.outline_size && x.outline_color == y.outline_color &&
         x.shadow_size == y.shadow_size && x.shadow_color == y.shadow_color &&
         x.shadow_opacity == y.shadow_opacity && x.sharpness == y.sharpness &&
         x.shadow_offset_x == y.shadow_offset_x && x.shadow_offset_y == y.shadow_offset_y &&
         x.style_bits == y.style_bits;
}

}  // namespace tsr
