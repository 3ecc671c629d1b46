#include "widgets/frame/frame_widget.h"

#include <algorithm>

#include "widgets/core/widget_flags.h"
#include "widgets/frame/frame_widget_slot.h"

namespace tsr {
namespace {

// A child of a frame carries a frame slot (AddChild sees to it); a child
// without one is left where it is. No slot kind derives from the frame slot,
// so its exact type key is the test (cheaper than IsA on every pass).
FrameWidgetSlot* FrameSlotOf(const Widget* child) {
  WidgetSlot* slot = child->GetSlot();
  return slot != nullptr && slot->GetTypeKey() == FrameWidgetSlot::kClassHash
             ? static_cast<FrameWidgetSlot*>(slot)
             : nullptr;
}

}  // namespace

Vector2 FrameWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  return ComputeContentSize(GetFirstChild());
}

WidgetSlotPtr FrameWidget::CreateChildSlot() {
  return WidgetSlotPtr(new FrameWidgetSlot());
}

uint32_t FrameWidget::GetChildSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

void FrameWidget::ArrangeChildren() {
  ArrangeVisibleChildren(GetFirstChild(), GetScreenRect());
}

void FrameWidget::RelayoutChild(Widget* child) {
  RelayoutAnchoredChild(this, child);
}

void FrameWidget::RelayoutAnchoredChild(Widget* parent, Widget* child) {
  if (child == nullptr) return;
  // The child's pass runs update handlers, which may release either widget.
  RefPtr<Widget> hold(parent);
  RefPtr<Widget> child_hold(child);
  if (child->IsVisible()) {
    if (const FrameWidgetSlot* slot = FrameSlotOf(child)) {
      child->SetScreenRect(slot->ComputeRect(child, parent->GetScreenRect()));
    }
  }
  child->UpdateLayoutRecursive();
  parent->ApplyDpiScale();
}

Vector2 FrameWidget::ComputeContentSize(Widget* first_child) {
  Vector2 size{0.0f, 0.0f};
  for (Widget* child = first_child; child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const FrameWidgetSlot* slot = FrameSlotOf(child);
    if (slot == nullptr) continue;
    const float* offsets = slot->GetOffsetsRef();
    Vector2 extent;
    if (slot->IsSizeToContent()) {
      const Vector2 measured = child->Measure(Vector2{0.0f, 0.0f}, 0);
      extent.x = offsets[FrameWidgetSlot::kLeft] + measured.x;
      extent.y = offsets[FrameWidgetSlot::kTop] + measured.y;
      if (slot->GetAnchorMin().x != slot->GetAnchorMax().x) {
        extent.x += offsets[FrameWidgetSlot::kRight];
      }
      if (slot->GetAnchorMin().y != slot->GetAnchorMax().y) {
        extent.y += offsets[FrameWidgetSlot::kBottom];
      }
    } else {
      extent = Vector2{-offsets[FrameWidgetSlot::kRight], -offsets[FrameWidgetSlot::kBottom]};
    }
    size.x = std::max(size.x, extent.x);
    size.y = std::max(size.y, extent.y);
  }
  return size;
}

void FrameWidget::ArrangeVisibleChildren(Widget* first_child, const WidgetRect& parent_rect) {
  for (Widget* child = first_child; child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    if (const FrameWidgetSlot* slot = FrameSlotOf(child)) {
      child->SetScreenRect(slot->ComputeRect(child, parent_rect));
    }
  }
}

}  // namespace tsr
