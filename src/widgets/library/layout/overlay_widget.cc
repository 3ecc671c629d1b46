/*
 * Stacks children in one shared rectangle, so the desired size is a maximum over the children and
 * not a sum. Full arranging and the relayout of one child both go through PlaceChild, which
 * depends only on this widget's rectangle and the child's own slot. Because siblings do not affect
 * each other's place, one child can be redone without touching the rest.
 */
#include "widgets/library/layout/overlay_widget.h"

#include <algorithm>

#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/slots/slot_source.h"

namespace tsr {
namespace {

constexpr uint8_t kOverlayStretch = 3;

// Any slot derived from AlignableSlot is accepted as it is. The fallback is an OverlayWidgetSlot,
// so a child without a usable slot gets the overlay's own default alignment.
const AlignableSlot& AlignableSlotOf(const Widget* child) {
  static const OverlayWidgetSlot kDefault;
  const AlignableSlot* slot = ItemCast<AlignableSlot>(child->GetSlot());
  return slot != nullptr ? *slot : kDefault;
}

}  // namespace

Vector2 OverlayWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Vector2 result{0.0f, 0.0f};
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (!child->IsVisible()) continue;
    const WidgetPadding& padding = AlignableSlotOf(child).GetPadding();
    const float across = padding.left + padding.right;
    const float down = padding.top + padding.bottom;
    // Padding is taken off before the child measures and added back after: with 100 available and
    // 5 on both sides, the child is offered 90, and an answer of 40 counts as 50.
    const Vector2 measured =
        child->Measure({available.x - across, available.y - down}, constraint_flags);
    result.x = std::max(result.x, measured.x + across);
    result.y = std::max(result.y, measured.y + down);
  }
  return result;
}

void OverlayWidget::PlaceChild(Widget* child) {
  const AlignableSlot& slot = AlignableSlotOf(child);
  const WidgetPadding& padding = slot.GetPadding();
  const WidgetRect& bounds = GetScreenRect();
  Vector2 measured{0.0f, 0.0f};
  const bool stretched =
      slot.GetHorizontalAlign() == kOverlayStretch && slot.GetVerticalAlign() == kOverlayStretch;
  // A child stretched both ways takes its size from the padded bounds, so measuring it would be
  // wasted work. One stretched on a single axis still needs its desired size for the other.
  if (!stretched) {
    measured = child->Measure(
        {bounds.width - padding.left - padding.right, bounds.height - padding.top - padding.bottom},
        3);
  }
  child->SetScreenRect(AlignChildRect(bounds, padding, slot.GetHorizontalAlign(),
                                      slot.GetVerticalAlign(), child,
                                      stretched ? nullptr : &measured, nullptr));
}

void OverlayWidget::ArrangeChildren() {
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    if (child->IsVisible()) PlaceChild(child);
  }
}

void OverlayWidget::RelayoutChild(Widget* child) {
  if (child == nullptr) return;
  // The child's pass runs update handlers, which may release either widget.
  RefPtr<Widget> hold(this);
  RefPtr<Widget> child_hold(child);
  // The new rectangle is set before the child's own pass, so its descendants are laid out from
  // current bounds. A hidden child keeps its old rectangle, yet its pass still runs.
  if (child->IsVisible()) PlaceChild(child);
  child->UpdateLayoutRecursive();
  ApplyDpiScale();
}

void OverlayWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<OverlayWidgetSlotClass>(out);
}

}  // namespace tsr
