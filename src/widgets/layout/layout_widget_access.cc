/*
 * Gives fixed answers in place of real widget queries: a 32 by 32 size, no visible children and no
 * frame slot.
 */
#include "widgets/layout/layout_widget_access.h"

namespace tsr {
Vector2 MeasureWidget(Widget* widget, Vector2 available, uint32_t constraints) {
  return Vector2{32.0f, 32.0f};
}
uint32_t CountVisibleChildrenOf(const Widget* widget) {
  return 0;
}
}  // namespace tsr
namespace tsr {
const FrameWidgetSlot* GetFrameSlotOf(const Widget* widget) {
  return nullptr;
}
}  // namespace tsr
