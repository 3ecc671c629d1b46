// The widget's side of the layout pass: invalidation and the recursive pass. Both need the
// widget's workspace for queueing and the DPI scale; no workspace kind exists yet, so a widget
// is never scaled and nothing is queued.
#include "widgets/core/widget.h"
#include "widgets/events/widget_event.h"

namespace tsr {

void Widget::InvalidateLayout() {
  if (GetWorkspace() == nullptr) return;
  Widget* reached = this;
  while (true) {
    reached->flags_ |= WidgetFlags::DIRTY;
    Widget* parent = reached->GetParent();
    if (parent == nullptr || parent->slot_ == nullptr || !parent->slot_->IsSizeToContent() ||
        !parent->SizeDependsOnChildren()) {
      break;
    }
    reached = parent;
  }
}

void Widget::UpdateLayoutRecursive() {
  if (!IsVisible()) return;
  ArrangeChildren();
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    child->UpdateLayoutRecursive();
    child->flags_ &= ~static_cast<uint32_t>(WidgetFlags::DIRTY);
  }
  WidgetEventUpdate event(this);
  DispatchEvent(event);
  OnLayoutUpdated();
  ApplyDpiScale();
}

void Widget::Update() {
  Widget* parent = GetParent();
  Widget* target = parent != nullptr ? parent : this;
  target->RemoveDpiScale();
  target->UpdateLayoutRecursive();
}

Widget* Widget::ApplyDpiScale() {
  return GetWorkspace();
}

float Widget::RemoveDpiScale() {
  return 0.0f;
}

void Widget::RelayoutChild(Widget* child) {
  UpdateLayoutRecursive();
}

}  // namespace tsr
