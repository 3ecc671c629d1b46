/*
 * Shows one child through a view without bars or events of its own: the child gets at least the
 * view's size and is shifted back by offset_. ScrollToRect moves the child's rectangles at once
 * and also records the move in offset_, from which the next ArrangeChildren places the child
 * again. The offset is in layout units, so pixel distances are divided by the DPI scale before
 * they are added.
 */
#include "widgets/library/scroll_layout_widget.h"

#include <algorithm>

#include "reflection/base_container.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/slots/alignable_slot.h"
#include "widgets/slots/slot_source.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// How far the view must move along one axis to show [start, start + size): nothing when it
// shows already, else as little as shows its end, but never past its start.
float AxisScroll(float start, float size, float view_start, float view_size) {
  // A negative result moves the view back towards the start.
  if (start < view_start) return start - view_start;
  const float past_end = start + size - (view_start + view_size);
  if (past_end <= 0.0f) return 0.0f;
  // In a view from 0 to 100, a rectangle from 130 to 150 gives min(50, 130) = 50. One of size 150
  // at 130 gives min(180, 130) = 130, so its start meets the view's start.
  return std::min(past_end, start - view_start);
}

void MoveSubtree(Widget* widget, float dx, float dy) {
  WidgetRect rect = widget->GetScreenRect();
  rect.x += dx;
  rect.y += dy;
  widget->SetScreenRect(rect);
  for (Widget* child = widget->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    MoveSubtree(child, dx, dy);
  }
}

}  // namespace

WidgetSlotPtr ScrollLayoutWidget::CreateChildSlot() {
  return WidgetSlotPtr(new AlignableSlot());
}

uint32_t ScrollLayoutWidget::GetChildSlotTypeId() const {
  return AlignableSlot::kClassHash;
}

Vector2 ScrollLayoutWidget::Measure(Vector2 available, uint32_t constraint_flags) {
  Widget* content = GetFirstChild();
  // Missing or hidden content takes no room.
  if (content == nullptr || !content->IsVisible()) return {0.0f, 0.0f};
  return content->Measure(available, constraint_flags);
}

void ScrollLayoutWidget::ArrangeChildren() {
  Widget* content = GetFirstChild();
  if (content == nullptr || !content->IsVisible()) return;
  const WidgetRect& view = GetScreenRect();
  const Vector2 measured = content->Measure(Vector2{view.width, view.height}, 0);
  // The content is never smaller than the view, so the upper bounds of the clamps below cannot be
  // negative, as std::clamp requires.
  const float width = std::max(view.width, measured.x);
  const float height = std::max(view.height, measured.y);
  // Clamped again in each pass, since content or view may have changed size: a width of 250 in a
  // view of 100 allows 0 to 150.
  offset_.x = std::clamp(offset_.x, 0.0f, width - view.width);
  offset_.y = std::clamp(offset_.y, 0.0f, height - view.height);
  content->SetScreenRect({view.x - offset_.x, view.y - offset_.y, width, height});
}

void ScrollLayoutWidget::ScrollToRect(const WidgetRect& rect) {
  Widget* content = GetFirstChild();
  if (content == nullptr) return;
  const WidgetRect& view = GetScreenRect();
  const WidgetRect& area = content->GetScreenRect();
  // The content's edges stay outside the view's: it moves at most that far either way.
  const float dx = std::clamp(AxisScroll(rect.x, rect.width, view.x, view.width),
                              std::min(area.x - view.x, 0.0f),
                              std::max(area.x + area.width - (view.x + view.width), 0.0f));
  const float dy = std::clamp(AxisScroll(rect.y, rect.height, view.y, view.height),
                              std::min(area.y - view.y, 0.0f),
                              std::max(area.y + area.height - (view.y + view.height), 0.0f));
  if (dx == 0.0f && dy == 0.0f) return;
  // Rectangles are in pixels here; the offset is kept in reference units for the layout pass.
  float scale = 1.0f;
  if (auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace())) {
    // A scale of 0 or less is ignored, as the offsets are divided by it.
    if (workspace->GetDpiScale() > 0.0f) scale = workspace->GetDpiScale();
  }
  // At scale 1.5, a move of 30 pixels adds 20 to the offset.
  offset_.x += dx / scale;
  offset_.y += dy / scale;
  // The content moves against the view's direction. Moving the whole subtree now makes its
  // rectangles right before the next layout pass.
  MoveSubtree(content, -dx, -dy);
}

void ScrollLayoutWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // With a parent, its variables are taken over and none are added; without one, the base class
  // registers its own.
  if (parent != nullptr) {
    InheritVariables(parent);
    return;
  }
  WidgetClass::RegisterVariables(registry, nullptr);
}

void ScrollLayoutWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out,
                                               const Vector2* position) {
  CreateSlotSourceOfClass<LayoutSlotClass>(out);
}

uint32_t ScrollLayoutWidgetClass::GetSlotTypeId() const {
  return AlignableSlot::kClassHash;
}

Widget* ScrollLayoutWidgetClass::CreateWidget() {
  auto* widget = new ScrollLayoutWidget();
  // Ties the new widget to this class before it is handed out as a raw pointer; nothing here keeps
  // a reference to it.
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
