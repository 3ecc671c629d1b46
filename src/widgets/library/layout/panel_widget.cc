/*
 * Draws a nine-part styled frame and leaves the measuring, arranging and relayout of its children
 * to FrameWidget's static functions, so children follow the same anchoring rules as in a frame.
 * The slot functions therefore have to keep handing out FrameWidgetSlot. Style state and part
 * numbers are positions in the name lists that the class constructor registers.
 */
#include "widgets/library/layout/panel_widget.h"

#include <algorithm>

#include "widgets/draw/draw_context.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_class.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/style/widget_style.h"

namespace tsr {
namespace {

// The style part shown at each frame position, in reading order.
constexpr int32_t kPanelFrameParts[9] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
// These are positions in PanelWidget::kStateNames, so reordering that list means changing them
// too.
constexpr int32_t kNormalState = 0;
constexpr int32_t kDisabledState = 1;

}  // namespace

WidgetRect PanelWidget::GetClipRect() const {
  WidgetRect rect = GetScreenRect();
  rect.width = std::max(rect.width, 0.0f);
  rect.height = std::max(rect.height, 0.0f);
  return rect;
}

WidgetRect PanelWidget::GetChildClipRect() const {
  if (IsDoNotClipRect()) return {0.0f, 0.0f, kUnboundedExtent, kUnboundedExtent};
  return GetClipRect();
}

Vector2 PanelWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  // The offered space and the limits do not enter into the result; it follows from the children
  // alone.
  return FrameWidget::ComputeContentSize(GetFirstChild());
}

void PanelWidget::Draw(WidgetDrawContext* context) {
  const WidgetStyle* style = GetStyle();
  // A panel without a style draws nothing, but it still measures and arranges its children.
  if (context == nullptr || style == nullptr) return;
  // The disabled look follows the flags of the draw pass, not a state held by the panel.
  const int32_t state =
      (context->widget_flags & kDrawFlagDisabled) != 0 ? kDisabledState : kNormalState;
  // Snapping applies to the drawn frame only; the stored rectangle that children are placed from
  // is not changed.
  DrawStyledFrame(*context, SnapRectToPixels(GetScreenRect(), context->widget_flags), *style, state,
                  PackWidgetColour(context->colour), kPanelFrameParts);
}

WidgetSlotPtr PanelWidget::CreateChildSlot() {
  return WidgetSlotPtr(new FrameWidgetSlot());
}

uint32_t PanelWidget::GetChildSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

void PanelWidget::ArrangeChildren() {
  FrameWidget::ArrangeVisibleChildren(GetFirstChild(), GetScreenRect());
}

void PanelWidget::RelayoutChild(Widget* child) {
  FrameWidget::RelayoutAnchoredChild(this, child);
}

PanelWidgetClass::PanelWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  RegisterStateNames(PanelWidget::kStateNames);
  // The order of these names fixes the numbers in kPanelFrameParts. For example "Left" is part 7
  // and stands fourth there, since the middle row reads Left, Center, Right.
  RegisterImagePartNames(PanelWidget::kPartNames);
}

void PanelWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateFrameSlotSource(out, position);
}

uint32_t PanelWidgetClass::GetSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

}  // namespace tsr
