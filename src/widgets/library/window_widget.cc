/*
 * Places a window's children, as frame children, in the part of its screen rectangle below the
 * title bar. The widget and its class both report the type of slot that CreateChildSlot makes, so
 * the three must change together.
 */
#include "widgets/library/window_widget.h"

#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"

namespace tsr {

WidgetSlotPtr WindowWidget::CreateChildSlot() {
  return WidgetSlotPtr(new FrameWidgetSlot());
}

uint32_t WindowWidget::GetChildSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

void WindowWidget::ArrangeChildren() {
  WidgetRect content = GetScreenRect();
  const float title = GetTitleHeight();
  content.y += title;
  // Clamped so the height never goes negative: 20 under a 24 title gives 0.
  content.height = content.height > title ? content.height - title : 0.0f;
  FrameWidget::ArrangeVisibleChildren(GetFirstChild(), content);
}

void WindowWidget::SetTitleVisible(bool visible) {
  if (visible == title_visible_) return;
  title_visible_ = visible;
  InvalidateLayout();
}

uint32_t WindowWidgetClass::GetSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

Widget* WindowWidgetClass::CreateWidget() {
  auto* widget = new WindowWidget();
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
