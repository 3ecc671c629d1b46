/*
 * Runs the root of a widget tree: its pixel size and scale, layout queue, focus, modal stack,
 * tooltip and directional navigation. Sizes reach the scale through UpdateDpiScale, which the
 * constructor, loading and SetPixelSize call. Focus changes meet in SetFocusedWidget, also used by
 * opening a modal and closing the top one; it restarts the fade that Draw then advances and
 * GetFocusFadeAlpha reads. Widgets are remembered by weak reference, so each use checks for null,
 * and strong holds are taken around calls that can run handlers.
 */
#include "widgets/workspace/workspace_widget.h"

#include <algorithm>
#include <utility>

#include "platform/numbers/saturating_cast.h"
#include "platform/threads/clock.h"
#include "system/log/log.h"
#include "system/time/timer.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/navigation/widget_navigation.h"

namespace tsr {
namespace {

uint64_t g_ui_frame_timestamp = 0;

// Layouts are authored for this size when no widget manager supplies one.
constexpr uint32_t kFallbackReferenceWidth = 1920;
constexpr uint32_t kFallbackReferenceHeight = 1080;

// Asks the manager afresh on each call, so a changed reference size takes effect at the next
// UpdateDpiScale.
void ReferenceSize(uint32_t* width, uint32_t* height) {
  WidgetManager* manager = GetWidgetManager();
  *width = manager != nullptr ? manager->reference_width : kFallbackReferenceWidth;
  *height = manager != nullptr ? manager->reference_height : kFallbackReferenceHeight;
}

bool IsAlive(const WidgetWeakRef& ref) {
  return ref.Get() != nullptr;
}

}  // namespace

void SetUiFrameTimestamp(uint64_t ticks) {
  g_ui_frame_timestamp = ticks;
}

uint64_t GetUiFrameTimestamp() {
  return g_ui_frame_timestamp;
}

WorkspaceWidget::WorkspaceWidget() {
  GetWorkspaceRef().Set(this);
  uint32_t reference_width = 0;
  uint32_t reference_height = 0;
  ReferenceSize(&reference_width, &reference_height);
  width_ = static_cast<int32_t>(reference_width);
  height_ = static_cast<int32_t>(reference_height);
  SetScreenRect({0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)});
  // Pixel size and reference size are equal here, so the scale comes out as 1 when both are
  // positive.
  UpdateDpiScale();
}

WorkspaceWidget::~WorkspaceWidget() {
  previous_focused_.Reset();
  focused_.Reset();
  for (ModalEntry& entry : modals_) {
    entry.previous_focus.Reset();
    entry.modal.Reset();
  }
  modals_.FreeStorage();
  layout_queue_.FreeStorage();
  tooltip_.Reset();
}

void WorkspaceWidget::LoadFromSource(BaseContainer* source) {
  RTTextureWidget::LoadFromSource(source);
  // Repeated after the base load, so a loaded workspace clips its children and is marked for a
  // full layout.
  UpdateDpiScale();
}

// ---- Size and DPI ----

void WorkspaceWidget::UpdateDpiScale() {
  SetFlags(WidgetFlags::CLIPCHILDREN);
  // Set before the early return below, so a size that cannot give a scale still reports a change.
  size_changed_ = true;
  uint32_t reference_width = 0;
  uint32_t reference_height = 0;
  ReferenceSize(&reference_width, &reference_height);
  // A zero size would make the scale 0 or infinite and every later division by it wrong.
  if (width_ <= 0 || height_ <= 0 || reference_width == 0 || reference_height == 0) return;
  const float w = static_cast<float>(width_);
  const float h = static_cast<float>(height_);
  const float ref_w = static_cast<float>(reference_width);
  const float ref_h = static_cast<float>(reference_height);
  // The tighter axis decides, so the reference area fits on both. With a 1920 x 1080 reference,
  // 2560 x 1080 is wider (2.37 > 1.78) and takes 1080 / 1080 = 1; 1280 x 1024 is narrower and
  // takes 1280 / 1920 = 0.67.
  dpi_scale_ = w / h > ref_w / ref_h ? h / ref_h : w / ref_w;
}

void WorkspaceWidget::SetPixelSize(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  SetScreenRect({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
  UpdateDpiScale();
}

// ---- Layout queue ----

void WorkspaceWidget::QueueLayoutUpdate(Widget* widget) {
  // Duplicates are accepted here, since ProcessLayoutQueue skips entries whose widget is no longer
  // dirty.
  layout_queue_.Push(WidgetWeakRef(widget));
}

void WorkspaceWidget::ProcessLayoutQueue() {
  // Passes may queue more widgets; those wait for the next frame.
  GenericArray<WidgetWeakRef> queue(std::move(layout_queue_));
  layout_queue_.Clear();
  for (const WidgetWeakRef& ref : queue) {
    Widget* widget = ref.Get();
    // A widget laid out by an earlier entry's pass (or queued twice) is clean by now.
    if (widget == nullptr || (widget->GetFlags() & WidgetFlags::DIRTY) == 0) continue;
    // A widget taken out of the tree since it was queued is no longer this workspace's.
    if (!IsWidgetInSubtree(this, widget)) continue;
    // The queue holds only weak references, so this keeps the widget alive until its flag is
    // cleared after the pass.
    RefPtr<Widget> hold(widget);
    // The parent places this child alone where it can (a frame slot depends on nothing else);
    // kinds that cannot lay their whole content out again, as the script's Update does.
    if (Widget* parent = widget->GetParent()) {
      RefPtr<Widget> parent_hold(parent);  // the pass runs update handlers
      parent->RemoveDpiScale();
      parent->RelayoutChild(widget);
    } else {
      widget->Update();
    }
    widget->ClearFlags(WidgetFlags::DIRTY);
  }
}

// ---- Drawing ----

void WorkspaceWidget::Draw(WidgetDrawContext* context) {
  int64_t frequency = 0;
  if (platform::QueryPerformanceFrequency(&frequency) && frequency > 0) {
    // Ticks divided by the frequency give seconds, times 1000 milliseconds: 160000 ticks at
    // 10000000 per second are 16 ms. When the frequency is not available the fade stands still,
    // but the tree is still drawn.
    const uint64_t ticks = GetPerfTicks() - g_ui_frame_timestamp;
    AdvanceFocusFade(
        static_cast<float>(static_cast<double>(ticks) / static_cast<double>(frequency) * 1000.0));
  }
  DrawIntoRenderTarget(context);
}

void WorkspaceWidget::AdvanceFocusFade(float elapsed_ms) {
  WidgetManager* manager = GetWidgetManager();
  // Without a manager the duration is 0, which completes the fade at once and keeps the division
  // below from a zero divisor.
  const uint32_t duration = manager != nullptr ? manager->focus_fade_duration : 0;
  if (duration == 0) {
    focus_fade_progress_ = 1.0f;
    return;
  }
  focus_fade_progress_ =
      std::min(focus_fade_progress_ + elapsed_ms / static_cast<float>(duration), 1.0f);
}

// Works on subtrees, so a container holding both the old and the new focus stays at full strength
// while the focus moves inside it. At progress 0.2 the gaining side gets 51 (0x33000000) and the
// losing side 204 (0xCC000000).
uint32_t WorkspaceWidget::GetFocusFadeAlpha(const Widget* widget) const {
  const bool focused_in = IsWidgetInSubtree(widget, focused_.Get());
  const bool previous_in = IsWidgetInSubtree(widget, previous_focused_.Get());
  float alpha = 0.0f;
  if (focused_in && previous_in) {
    alpha = 1.0f;
  } else if (focused_in) {
    alpha = focus_fade_progress_;
  } else if (previous_in) {
    alpha = 1.0f - focus_fade_progress_;
  }
  return SaturatingCast<uint32_t>(alpha * 255.0f) << 24;
}

// ---- Focus ----

void WorkspaceWidget::SetFocusedWidget(Widget* widget, bool no_fade) {
  if (widget == focused_.Get()) return;
  // Weak, because the handlers run below may destroy the widget; later steps read it again through
  // this reference.
  WidgetWeakRef incoming(widget);
  if (widget != nullptr) {
    // A null widget skips these checks, so the focus can be cleared even while a modal is open.
    if (!widget->CanFocus()) return;
    Widget* modal = GetModal();
    WidgetManager* manager = GetWidgetManager();
    if (modal != nullptr && manager != nullptr && !manager->MayFocusUnderModal(modal, widget)) {
      return;
    }
  }
  WidgetWeakRef old = std::move(focused_);
  focus_changed_ = true;
  focused_ = incoming;
  // Without a fade, the previous focus is the new one too, so GetFocusFadeAlpha finds both in the
  // same subtree and gives full strength.
  previous_focused_ = no_fade ? incoming : old;
  Widget* previous = previous_focused_.Get();
  // The fade starts at 0 only when a live, different widget had the focus. Focus gained from
  // nothing shows at once, while clearing the focus fades the old highlight out.
  focus_fade_progress_ = previous != nullptr && previous != incoming.Get() ? 0.0f : 1.0f;

  // The fields are set first, so handlers see the new focus. A handler may release the
  // workspace too: it stays until the events are out.
  RefPtr<Widget> hold_workspace(this);
  if (Widget* lost = old.Get()) {
    RefPtr<Widget> hold(lost);
    WidgetEventFocusLost event(lost, incoming.Get());
    lost->DispatchEvent(event);
  }
  // A focus-lost handler may have moved the focus on (or back): then that change has sent its
  // own events, and this widget no longer has the focus to be told about.
  if (focused_.Get() != incoming.Get()) return;
  if (Widget* gained = incoming.Get()) {
    RefPtr<Widget> hold(gained);
    // The old reference is read again, so the event carries null if that widget died after losing
    // the focus.
    WidgetEventFocus event(gained, old.Get());
    gained->DispatchEvent(event);
  }
}

// ---- Modals ----

Widget* WorkspaceWidget::GetModal() const {
  // The newest entry is last, so the walk starts at the top. Dead entries are passed over but stay
  // until PruneModalStack.
  for (uint32_t i = modals_.Count(); i > 0; --i) {
    if (Widget* modal = modals_[i - 1].modal.Get()) return modal;
  }
  return nullptr;
}

// With A (previous focus X) below B (previous focus in A), removing A hands X to B, so closing B
// later returns the focus to X rather than into the closed A.
void WorkspaceWidget::RemoveModalEntry(uint32_t index) {
  if (index + 1 < modals_.Count()) {
    modals_[index + 1].previous_focus = std::move(modals_[index].previous_focus);
  }
  modals_.RemoveAt(index);
}

void WorkspaceWidget::PruneModalStack() {
  // Going downwards keeps the indices still to visit valid after a removal. When several
  // neighbours are dead, the live entry above them ends up with the previous focus of the lowest.
  for (uint32_t i = modals_.Count(); i > 0; --i) {
    if (!IsAlive(modals_[i - 1].modal)) RemoveModalEntry(i - 1);
  }
}

void WorkspaceWidget::AddModal(Widget* modal, Widget* focus) {
  if (modal == nullptr) {
    LogPrintf(ERROR, GUI, "Modal window to add must not be null");
    return;
  }
  PruneModalStack();
  for (uint32_t i = modals_.Count(); i > 0; --i) {
    if (modals_[i - 1].modal.Get() == modal) {
      LogPrintf(WARNING, GUI, "Given widget is already modal, not adding again");
      return;
    }
  }
  // The entry goes in before the focus moves: it must save the old focus, and SetFocusedWidget
  // must already see this modal as the top one.
  ModalEntry& entry = modals_.Emplace();
  entry.modal.Set(modal);
  entry.previous_focus = focused_;
  // If nothing focusable is found, the null passed on clears the focus.
  if (focus == nullptr) focus = FindFirstFocusable(modal);
  SetFocusedWidget(focus, false);
}

bool WorkspaceWidget::RemoveModal(Widget* modal) {
  PruneModalStack();
  for (uint32_t i = modals_.Count(); i > 0; --i) {
    if (modals_[i - 1].modal.Get() != modal) continue;
    if (i == modals_.Count()) {
      // Taken out before the entry is destroyed. The entry goes before the focus is restored, so
      // the restored widget is checked against the next modal down, not the closing one. If it has
      // died, the focus is cleared.
      WidgetWeakRef restore = std::move(modals_[i - 1].previous_focus);
      modals_.RemoveAt(i - 1);
      SetFocusedWidget(restore.Get(), false);
    } else {
      // Closing a modal below the top leaves the current focus where it is.
      RemoveModalEntry(i - 1);
    }
    return true;
  }
  return false;
}

// ---- Tooltip ----

void WorkspaceWidget::ShowTooltip(Widget* tooltip) {
  // Adding it runs child-add handlers, which may take it out of the tree again.
  RefPtr<Widget> hold(tooltip);
  if (tooltip != nullptr) {
    if (tooltip->GetParent() != this) AddChild(tooltip);
    tooltip->SetVisible(true);
  } else if (Widget* shown = tooltip_.Get()) {
    // Hidden but left in the tree, so showing it again needs no second AddChild while it is still
    // a child.
    shown->SetVisible(false);
  }
  tooltip_.Set(tooltip);
}

// ---- Widget creation ----

RefPtr<Widget> WorkspaceWidget::CreateWidgets(const ResourceName& layout_name, Widget* parent) {
  WidgetManager* manager = GetWidgetManager();
  RefPtr<WidgetLayout> layout;
  if (manager != nullptr) manager->LoadLayout(layout, layout_name, 0);
  // Also catches a missing manager, since the layout then stays empty; below this check the
  // manager is known not to be null.
  if (!layout) {
    LogPrintf(ERROR, SCRIPT, "Cannot load layout '%s'", ResourceName::GetPath(layout_name).c_str());
    return nullptr;
  }
  if (parent != nullptr && !parent->AcceptsChildren()) {
    LogPrintf(ERROR, GUI, "Cannot create widgets, parent does not accept more children");
    return nullptr;
  }
  RefPtr<Widget> root;
  manager->CreateWidgetsFromLayout(root, layout.Get(), parent, 0);
  // Without a parent the new root belongs to no tree yet, so it is added here, stretched with zero
  // offsets.
  if (root && parent == nullptr) {
    WidgetSlotPtr slot(new FrameWidgetSlot(FrameAnchorPreset::kStretch, 0.0f, 0.0f, 0.0f, 0.0f));
    AddChild(root.Get(), slot);
  }
  layout.Release();
  return root;
}

// ---- Navigation ----

GenericArray<Widget*> WorkspaceWidget::CollectScrollAncestors(const Widget* widget) {
  GenericArray<Widget*> out;
  // Starts at the parent, so the widget itself is not listed; the nearest container comes first.
  for (Widget* ancestor = widget->GetParent(); ancestor != nullptr;
       ancestor = ancestor->GetParent()) {
    if (ancestor->IsScrollContainer()) out.Push(ancestor);
  }
  return out;
}

Widget* WorkspaceWidget::FindNavigationTarget(Widget* widget, Widget* root,
                                              const WidgetRect& rect_a, const WidgetRect& rect_b,
                                              int32_t dx, int32_t dy) {
  GenericArray<Widget*> visited;
  return FindNavigationTargetIn(widget, root, rect_a, rect_b, dx, dy, visited);
}

// Follows the widget's rule for the direction and may call itself with a parent or a named target.
// Null means that no target was found, while STOP answers with the current focus.
Widget* WorkspaceWidget::FindNavigationTargetIn(Widget* widget, Widget* root,
                                                const WidgetRect& rect_a, const WidgetRect& rect_b,
                                                int32_t dx, int32_t dy,
                                                GenericArray<Widget*>& visited) {
  const WidgetNavigationEntry& rule = widget->GetNavigationRule(dx, dy);
  const NavigationDistanceFunction strict = SelectDistanceFunction(dx, dy, false);
  switch (static_cast<WidgetNavigationRuleType>(rule.rule)) {
    case WidgetNavigationRuleType::ESCAPE: {
      // Found once and then passed along, so the climb through parents keeps to one root.
      if (root == nullptr) root = FindEscapeRoot(widget, GetModal(), dx, dy);
      if (root == nullptr) return nullptr;
      // The parent is the starting best, so a search that finds nothing better leaves it in place
      // and its rule is tried next.
      NavigationBest best{widget->GetParent(), DistanceToParentEdge(widget, dx, dy)};
      SearchNavigation(root, widget, rect_a, rect_b, best, strict, root->GetVisibleRect(),
                       CollectScrollAncestors(widget), 0);
      if (best.widget == nullptr) return nullptr;
      if (best.widget->IsFocusableByDefault() &&
          (best.widget->GetFlags() & WidgetFlags::NOFOCUS) == 0) {
        return best.widget;
      }
      // Still at the parent: the parent's own rule for the direction decides.
      if (best.widget == widget->GetParent() && widget != root) {
        // The original rectangles are kept, so the parent's search still measures from where the
        // move began.
        return FindNavigationTargetIn(best.widget, root, rect_a, rect_b, dx, dy, visited);
      }
      return best.widget;
    }
    case WidgetNavigationRuleType::STOP:
      return GetFocusedWidget();
    case WidgetNavigationRuleType::WRAP: {
      if (widget->GetFirstChild() == nullptr) return widget;
      const WidgetRect& own = widget->GetScreenRect();
      // Both start rectangles are derived from the container's own rectangle, and the search then
      // covers the container itself. If it finds nothing, the focus stays put.
      const WidgetRect start_a = WrapStartRect(own, rect_a, dx, dy);
      const WidgetRect start_b = WrapStartRect(own, rect_b, dx, dy);
      NavigationBest best{nullptr, kNavigationNoScore};
      const GenericArray<Widget*> scroll_ancestors = CollectScrollAncestors(widget);
      SearchNavigation(widget, nullptr, start_a, start_b, best, strict, widget->GetVisibleRect(),
                       scroll_ancestors, scroll_ancestors.IsEmpty() ? 0 : 1);
      return best.widget != nullptr ? best.widget : GetFocusedWidget();
    }
    case WidgetNavigationRuleType::EXPLICIT: {
      Widget* target = widget->FindNearestWidget(rule.target.c_str());
      if (target == nullptr || !target->IsVisibleInHierarchy() || !target->IsEnabledInHierarchy()) {
        return nullptr;
      }
      // A target that can take the focus wins outright; otherwise its contents are searched, and
      // after that its own rule is followed.
      if ((target->GetFlags() & WidgetFlags::NOFOCUS) == 0) return target;
      // Containers naming each other would otherwise send the search round for ever.
      if (std::find(visited.begin(), visited.end(), target) != visited.end()) return nullptr;
      // If A names B and B names A, with nothing focusable in either, B is recorded, then A, and
      // meeting B again ends the search with null.
      visited.Push(target);
      NavigationBest best{nullptr, kNavigationNoScore};
      SearchNavigation(target, target, rect_a, rect_b, best, SelectDistanceFunction(dx, dy, true),
                       target->GetVisibleRect(), CollectScrollAncestors(widget), 0);
      if (best.widget != nullptr && best.widget->IsFocusableByDefault() &&
          (best.widget->GetFlags() & WidgetFlags::NOFOCUS) == 0) {
        return best.widget;
      }
      // The target is also the root, so an ESCAPE rule on it does not go on to its parent's rule.
      return FindNavigationTargetIn(target, target, rect_a, rect_b, dx, dy, visited);
    }
  }
  return nullptr;
}

// ---- Tooltip placement ----

Vector2 ClampPosToWorkspace(const WorkspaceWidget* workspace, Vector2 position, Vector2 size) {
  if (workspace == nullptr) return position;
  const WidgetRect& rect = workspace->GetScreenRect();
  // The rectangle is in pixels and the position in reference units. At scale 2 a 3840 pixel width
  // ends at 1920, so a box 200 wide at x 1800 is 80 past the edge and moves to 1720.
  const float inverse = 1.0f / workspace->GetDpiScale();
  const float past_right = position.x + size.x - (rect.x + rect.width) * inverse;
  if (past_right > 0.0f) position.x -= past_right;
  const float past_bottom = position.y + size.y - (rect.y + rect.height) * inverse;
  if (past_bottom > 0.0f) position.y -= past_bottom;
  return position;
}

}  // namespace tsr
