#pragma once
// Temporary seam until the widget header lands.
#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {
class Widget;
Vector2 MeasureWidget(Widget* widget, Vector2 available, uint32_t constraints);
uint32_t CountVisibleChildrenOf(const Widget* widget);
}  // namespace tsr
namespace tsr {
class FrameWidgetSlot;
const FrameWidgetSlot* GetFrameSlotOf(const Widget* widget);
}  // namespace tsr
