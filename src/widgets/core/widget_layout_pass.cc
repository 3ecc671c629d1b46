// The widget's side of the layout pass: invalidation and the recursive pass. Both need the
// widget's workspace, for queueing and for the DPI scale.
#include "system/containers/local_array.h"
#include "widgets/core/widget.h"
#include "widgets/events/widget_event.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

// Children a pass holds without a heap block; more spill to the heap.
constexpr uint32_t kLayoutPassInlineChildren = 16;

}  // namespace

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
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  if (workspace == nullptr) return;
  // Scroll layouts size their content from the children, wherever they sit above.
  constexpr uint32_t kScrollLayoutHash = ClassHash("ScrollLayoutWidget");
  for (Widget* ancestor = reached->GetParent(); ancestor != nullptr;
       ancestor = ancestor->GetParent()) {
    if (!ancestor->IsA(kScrollLayoutHash)) continue;
    ancestor->flags_ |= WidgetFlags::DIRTY;
    workspace->QueueLayoutUpdate(ancestor);
  }
  workspace->QueueLayoutUpdate(reached);
}

void Widget::UpdateLayoutRecursive() {
  if (!IsVisible() || dying_) return;
  // Update handlers run below and may detach or release any widget of the tree, this one too:
  // the pass holds what it walks and lays out only the children still in the list.
  RefPtr<Widget> hold(this);
  ArrangeChildren();
  LocalArray<RefPtr<Widget>, kLayoutPassInlineChildren> children;
  for (Widget* child = GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    children.Push(RefPtr<Widget>(child));
  }
  for (RefPtr<Widget>& child : children) {
    if (child->GetParent() != this) continue;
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
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  if (workspace == nullptr) return nullptr;
  // The edges are scaled and the size taken from them, so neighbours stay flush.
  const float s = workspace->GetDpiScale();
  const WidgetRect r = screen_rect_;
  screen_rect_ = {r.x * s, r.y * s, (r.x + r.width) * s - r.x * s, (r.y + r.height) * s - r.y * s};
  return workspace;
}

float Widget::RemoveDpiScale() {
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  if (workspace == nullptr || workspace->GetDpiScale() <= 0.0f) return 0.0f;
  const float inverse = 1.0f / workspace->GetDpiScale();
  screen_rect_.x *= inverse;
  screen_rect_.y *= inverse;
  screen_rect_.width *= inverse;
  screen_rect_.height *= inverse;
  return screen_rect_.width;
}

void Widget::RelayoutChild(Widget* child) {
  UpdateLayoutRecursive();
}

}  // namespace tsr
