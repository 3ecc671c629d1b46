#pragma once
// FontProperties: the text style of a widget, a font and its name beside the plain style the
// font draws with. A copy takes its own references; Release drops them.

#include "platform/widget_font.h"
#include "system/resources/resource_name.h"

namespace tsr {

struct FontProperties {
  FontProperties() = default;
  FontProperties(const FontProperties& other);
  FontProperties& operator=(const FontProperties& other);
  ~FontProperties() { Release(); }

  // Releases the font and the font name and clears both.
  void Release();
  // Takes `new_font` with a reference (the first-reference hook runs when its count was 0).
  void SetFont(WidgetFont* new_font);

  WidgetFont* font = nullptr;
  ResourceName font_name;
  WidgetTextStyle style;
};

// Equal for text batching: the font and every style field but the force-font flag (the name is
// not compared either).
bool SameTextStyle(const FontProperties& a, const FontProperties& b);

}  // namespace tsr
