#pragma once
// One axis of a box layout: which components of sizes, rectangles and paddings lie along it
// and which across it, so that one set of rules serves rows and columns.

#include <cstdint>

#include "system/math/math_types.h"
#include "widgets/layout/layout_rect.h"

namespace tsr {

struct LayoutAxis {
  bool horizontal;

  float& Along(Vector2& v) const { return horizontal ? v.x : v.y; }
  float Along(const Vector2& v) const { return horizontal ? v.x : v.y; }
  float& Across(Vector2& v) const { return horizontal ? v.y : v.x; }
  float Across(const Vector2& v) const { return horizontal ? v.y : v.x; }

  float& Start(WidgetRect& r) const { return horizontal ? r.x : r.y; }
  float Start(const WidgetRect& r) const { return horizontal ? r.x : r.y; }
  float& Length(WidgetRect& r) const { return horizontal ? r.width : r.height; }
  float Length(const WidgetRect& r) const { return horizontal ? r.width : r.height; }
  float& CrossStart(WidgetRect& r) const { return horizontal ? r.y : r.x; }
  float& CrossLength(WidgetRect& r) const { return horizontal ? r.height : r.width; }
  float CrossLength(const WidgetRect& r) const { return horizontal ? r.height : r.width; }

  float Before(const WidgetPadding& p) const { return horizontal ? p.left : p.top; }
  float After(const WidgetPadding& p) const { return horizontal ? p.right : p.bottom; }
  float CrossBefore(const WidgetPadding& p) const { return horizontal ? p.top : p.left; }
  float CrossAfter(const WidgetPadding& p) const { return horizontal ? p.bottom : p.right; }

  // The measure flag that makes the available length along (across) the axis a limit.
  uint32_t LimitBit() const { return horizontal ? 1u : 2u; }
  uint32_t CrossLimitBit() const { return horizontal ? 2u : 1u; }

  Vector2 Make(float along, float across) const {
    return horizontal ? Vector2{along, across} : Vector2{across, along};
  }
};

}  // namespace tsr
