/*
 * Keeps the user interface's shared state and drives its frame. ReportMouse traces the widget tree
 * to find the widget under the cursor; Update then advances the caret and highlight timers, lays
 * out the roots, draws the workspaces and finally frees the queued widgets. The root list holds
 * counted references, while hover, capture, pressed and tooltip widgets are weak references that
 * read null once their widget is dead. A widget class has to be in the registry before
 * CreateWidget can make its kind.
 */
#include "widgets/manager/widget_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/numbers/saturating_cast.h"
#include "system/log/log.h"
#include "system/time/timer.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget_tooltip.h"
#include "widgets/draw/draw_context.h"
#include "widgets/manager/localize_text.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {
namespace {

WidgetManager* g_widget_manager = nullptr;

}  // namespace

WidgetManager* GetWidgetManager() {
  return g_widget_manager;
}

WidgetManager::WidgetManager() {
  g_widget_manager = this;
}

WidgetManager::~WidgetManager() {
  in_update_ = false;
  // The roots go while the manager is still installed, so each is unregistered as it dies.
  while (!roots_.IsEmpty()) {
    // Moved out of the list before it is released, so code run by the dying widget finds a list
    // that no longer contains it.
    RefPtr<Widget> root = std::move(roots_.Back());
    roots_.PopBack();
  }
  // Runs after the roots are gone, so widgets queued while they died are freed too.
  DeleteQueuedWidgets();
  mouse_capture_.Reset();
  widget_under_cursor_.Reset();
  tooltip_widget_.Reset();
  // A manager constructed later has replaced this one and stays installed.
  if (g_widget_manager == this) g_widget_manager = nullptr;
}

void WidgetManager::ReportMouse(uint32_t x, uint32_t y, const WidgetMouseState& state,
                                Widget* root) {
  mouse_x_ = static_cast<int32_t>(x);
  mouse_y_ = static_cast<int32_t>(y);
  GenericArray<Widget*> hits;
  TraceWidgets(mouse_x_, mouse_y_, root, hits);
  Widget* under = nullptr;
  // Parents come before children and earlier siblings before later ones, so the walk from the back
  // finds the innermost, last sibling first. With hits {root, A, B}, B wins; if B ignores the
  // cursor, A does.
  for (uint32_t i = hits.Count(); i-- > 0;) {
    if ((hits[i]->GetFlags() & WidgetFlags::IGNORE_CURSOR) == 0) {
      under = hits[i];
      break;
    }
  }
  // Only a change of widget restarts the fade; moving within the same widget lets it go on.
  if (under != widget_under_cursor_.Get()) highlight_progress_ = 0.0f;
  widget_under_cursor_.Set(under);
}

uint32_t WidgetManager::GetHighlightAlpha(const Widget* widget) const {
  if (widget == nullptr || widget != widget_under_cursor_.Get()) return 0;
  // Without a fade duration Update never advances the progress, so full strength is used here.
  // Otherwise a progress of 0.5 gives 127.5 + 0.5 = 128, returned as 0x80000000.
  const float progress = focus_fade_duration == 0 ? 1.0f : highlight_progress_;
  return SaturatingCast<uint32_t>(progress * 255.0f + 0.5f) << 24;
}

Widget* WidgetManager::GetPressedWidget(int32_t button) const {
  if (button < 0 || button >= kTrackedMouseButtons) return nullptr;
  return pressed_widgets_[button].Get();
}

void WidgetManager::SetPressedWidget(int32_t button, Widget* widget) {
  if (button < 0 || button >= kTrackedMouseButtons) return;
  pressed_widgets_[button].Set(widget);
}

void WidgetManager::SetCursor(int32_t index) {
  cursor_index_ = index;
}

void WidgetManager::GetMousePos(int32_t* x, int32_t* y) const {
  if (x != nullptr) *x = mouse_x_;
  if (y != nullptr) *y = mouse_y_;
}

uint32_t WidgetManager::GetWidgetClassCount() {
  uint32_t count = 0;
  const uint32_t total = classes_.GetCount();
  for (uint32_t i = 0; i < total; ++i) {
    if (ItemCast<WidgetClass>(classes_.GetClass(i)) != nullptr) ++count;
  }
  return count;
}

// The index counts widget classes only, skipping other descriptors. For a registry of {other, W1,
// other, W2}, index 1 gives W2; an index at or past GetWidgetClassCount gives null.
WidgetClass* WidgetManager::GetWidgetClass(uint32_t index) {
  const uint32_t total = classes_.GetCount();
  for (uint32_t i = 0; i < total; ++i) {
    if (auto* kind = ItemCast<WidgetClass>(classes_.GetClass(i))) {
      if (index-- == 0) return kind;
    }
  }
  return nullptr;
}

WidgetClass* WidgetManager::FindWidgetClass(uint32_t type_id) {
  const uint32_t total = classes_.GetCount();
  for (uint32_t i = 0; i < total; ++i) {
    auto* kind = ItemCast<WidgetClass>(classes_.GetClass(i));
    if (kind != nullptr && kind->GetWidgetTypeId() == type_id) return kind;
  }
  return nullptr;
}

void WidgetManager::RegisterWidget(Widget* widget) {
  if (widget != nullptr) registered_.Insert(widget);
}

void WidgetManager::UnregisterWidget(Widget* widget) {
  registered_.Erase(widget);
}

bool WidgetManager::IsWidgetRegistered(const Widget* widget) const {
  return widget != nullptr && registered_.Contains(widget);
}

void WidgetManager::QueueWidgetDeletion(Widget* widget) {
  if (widget == nullptr) return;
  // Dead from now on: weak references read null, so nobody revives a queued widget.
  if (WeakPtrTracker* tracker = widget->GetTracker()) tracker->target = nullptr;
  deletion_queue_.Push(widget);
}

void WidgetManager::DeleteQueuedWidgets() {
  // The queue is read again after each widget, so those queued by a destruction are handled in the
  // same call. The last one queued goes first.
  while (!deletion_queue_.IsEmpty()) {
    Widget* widget = deletion_queue_.Back();
    deletion_queue_.PopBack();
    // An update called from inside a dispatch leaves the freeing to the dispatch's end.
    widget->DestroyAfterDispatch();
  }
}

void WidgetManager::Update(float time_slice) {
  in_update_ = true;
  SetUiFrameTimestamp(GetPerfTicks());
  // A time slice from outside: saturated, and added without overflowing.
  const int64_t elapsed =
      int64_t{blink_elapsed_ms_} + SaturatingCast<int32_t>(time_slice * 1000.0f);
  blink_elapsed_ms_ = static_cast<int32_t>(std::clamp<int64_t>(
      elapsed, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  // Keeps the time within one on-off period: with 500 ms halves, 1250 becomes 250.
  if (blink_time_ms_ > 0) blink_elapsed_ms_ %= 2 * blink_time_ms_;
  // The step is the slice's share of the duration: 0.05 s of a 200 ms fade adds 0.25.
  if (focus_fade_duration > 0 && time_slice > 0.0f) {
    highlight_progress_ = std::min(
        1.0f, highlight_progress_ + time_slice * 1000.0f / static_cast<float>(focus_fade_duration));
  }
  {
    // Roots marked for a layout pass get it; workspaces will queue their own widgets.
    GenericArray<RefPtr<Widget>> roots(roots_);
    // The copied list holds a reference to each root, so layout code may add or remove roots
    // without disturbing the walk.
    for (RefPtr<Widget>& root : roots) {
      // A workspace lays out what its widgets queued (drawing comes with the draw context).
      if (auto* workspace = ItemCast<WorkspaceWidget>(root.Get())) {
        // A size change is turned into a layout request before the change flags are cleared and
        // the queue is processed; clearing first would lose it.
        if (workspace->IsSizeChanged()) workspace->InvalidateLayout();
        workspace->ClearChangeFlags();
        workspace->ProcessLayoutQueue();
        continue;
      }
      if ((root->GetFlags() & WidgetFlags::DIRTY) == 0) continue;
      root->UpdateLayoutRecursive();
      root->ClearFlags(WidgetFlags::DIRTY);
    }
  }
  // Widgets that die while drawing wait for the end of the update like any other.
  DrawWorkspaces();
  // Cleared before the queue is emptied, so IsDeletionDeferred already answers false while the
  // widgets are being freed.
  in_update_ = false;
  DeleteQueuedWidgets();
}

void WidgetManager::SetDrawRenderer(WidgetRenderInterface* renderer, uint32_t context_id) {
  draw_renderer_ = renderer;
  draw_context_id_ = context_id;
}

void WidgetManager::DrawWorkspaces() {
  if (draw_renderer_ == nullptr) return;
  last_drawn_widgets_ = 0;
  // A workspace drawn may change the root list (a widget's Draw is arbitrary code): the walk
  // holds what it draws.
  GenericArray<RefPtr<Widget>> roots(roots_);
  for (RefPtr<Widget>& root : roots) {
    if (ItemCast<WorkspaceWidget>(root.Get()) == nullptr || !root->IsVisible()) continue;
    // Each workspace gets its own context, ended before the next one starts, so draw state is not
    // carried over.
    WidgetDrawContext context;
    context.renderer = draw_renderer_;
    context.context_id = draw_context_id_;
    last_drawn_widgets_ += DrawWidgetTree(root.Get(), context, &DrawCacheOf(root.Get())).drawn;
    context.EndAndReleaseFont();
  }
  // Counts the pass even when no workspace was visible; without a renderer neither counter
  // changes.
  ++drawn_frames_;
}

// The reference points into draw_caches_, so use it before another call can add an entry and move
// the storage.
WidgetDrawCache& WidgetManager::DrawCacheOf(Widget* workspace) {
  WorkspaceDrawCache* free_entry = nullptr;
  // The search goes on past a dead entry, because the workspace's own entry may lie behind it.
  for (WorkspaceDrawCache& entry : draw_caches_) {
    Widget* owner = entry.workspace.Get();
    if (owner == workspace) return entry.cache;
    if (owner == nullptr && free_entry == nullptr) free_entry = &entry;
  }
  // A dead workspace's entry is taken over; the generation 0 makes the walk look again.
  if (free_entry == nullptr) {
    draw_caches_.Push(WorkspaceDrawCache());
    free_entry = &draw_caches_.Back();
  }
  free_entry->workspace.Set(workspace);
  free_entry->cache = WidgetDrawCache();
  return free_entry->cache;
}

bool WidgetManager::IsCaretVisible() const {
  // With 500 ms the caret shows from 0 to 499 and hides from 500 to 999, so the reset in
  // NotifyTextInput shows it at once. A time of zero or less keeps it visible and also avoids a
  // remainder by zero.
  return blink_time_ms_ <= 0 || blink_elapsed_ms_ % (2 * blink_time_ms_) < blink_time_ms_;
}

RefPtr<Widget> WidgetManager::CreateWidget(uint32_t type_id, Widget* parent, WidgetSlotPtr* slot,
                                           uint32_t flags, const WidgetColor* color,
                                           int32_t z_order) {
  WidgetClass* kind = FindWidgetClass(type_id);
  Widget* made = kind != nullptr ? kind->CreateWidget() : nullptr;
  if (made == nullptr) {
    LogPrintf(ERROR, GUI, "Cannot create a widget of type %u", type_id);
    return nullptr;
  }
  RefPtr<Widget> widget(made);
  widget->SetWidgetClass(kind);
  widget->SetFlags(flags);
  if (color != nullptr) widget->SetColor(*color);
  // Set before the widget is added, since AddRootWidget places it by z-order.
  widget->z_order_ = z_order;
  RegisterWidget(made);
  if (parent != nullptr) {
    WidgetSlotPtr none;
    parent->AddChild(made, slot != nullptr ? *slot : none);
  } else {
    AddRootWidget(made);
  }
  // Comes last, so the setup code finds flags, color, z-order and parent in place.
  widget->OnSetup();
  return widget;
}

// A child is tested only when its parent is visible and contains the point, so parts reaching
// outside the parent are not hit. Right and bottom edges are excluded: x = 10 with width 20 covers
// 10 to 29.
void WidgetManager::TraceWidgets(int32_t x, int32_t y, Widget* root, GenericArray<Widget*>& out) {
  if (root == nullptr || !root->IsVisible()) return;
  const WidgetRect& rect = root->GetScreenRect();
  const float px = static_cast<float>(x);
  const float py = static_cast<float>(y);
  if (px < rect.x || py < rect.y || px >= rect.x + rect.width || py >= rect.y + rect.height) {
    return;
  }
  out.Push(root);
  for (Widget* child = root->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    TraceWidgets(x, y, child, out);
  }
}

void WidgetManager::AddRootWidget(Widget* widget) {
  if (widget == nullptr) return;
  uint32_t position = roots_.Count();
  // Finds the first root with a higher z-order, so equal ones keep their order of arrival: adding
  // 1 to {0, 1, 3} puts it at position 2. The loop runs on after that to catch a widget already
  // listed, which is not added twice.
  for (uint32_t i = 0; i < roots_.Count(); ++i) {
    if (roots_[i].Get() == widget) return;
    if (position == roots_.Count() && roots_[i]->GetZOrder() > widget->GetZOrder()) position = i;
  }
  roots_.InsertPtrAt(position, RefPtr<Widget>(widget));
}

bool WidgetManager::RemoveRootWidget(Widget* widget) {
  for (uint32_t i = 0; i < roots_.Count(); ++i) {
    if (roots_[i].Get() != widget) continue;
    // Keeps the widget alive until its entry is gone; the list's reference is released on return.
    RefPtr<Widget> taken = std::move(roots_[i]);
    roots_.RemoveAt(i);
    return true;
  }
  return false;
}

bool WidgetManager::MayFocusUnderModal(Widget* modal, Widget* candidate) {
  if (modal == nullptr) return true;
  return candidate != nullptr && candidate->IsSelfOrAncestor(modal);
}

void WidgetManager::ShowTooltip(Widget* widget, WidgetTooltip* tooltip, void* argument) {
  // The tooltip shown before is hidden only while its widget still holds it: a widget frees the
  // tooltip it replaces or dies with.
  Widget* shown_for = tooltip_widget_.Get();
  // The pointers are compared before the old tooltip is used, as tooltip_ does not keep it alive.
  // Showing the same tooltip again does not hide it first.
  if (shown_for != nullptr && tooltip_ != nullptr && tooltip_ != tooltip &&
      shown_for->GetTooltip() == tooltip_) {
    tooltip_->Hide();
  }
  // Stored before Show runs, so GetTooltipWidget already names the new widget during that call.
  tooltip_widget_.Set(widget);
  tooltip_ = tooltip;
  if (tooltip != nullptr) tooltip->Show(widget, argument);
}

void WidgetManager::SetMouseCapture(Widget* widget) {
  WeakPtrTracker* tracker = widget != nullptr ? widget->GetWeakRef() : nullptr;
  // Trackers are compared rather than widgets: a dead captured widget reads null but its tracker
  // is still held, and passing null then lets go of it.
  if (tracker == mouse_capture_.GetTracker()) return;
  mouse_capture_.SetTracker(tracker);
}

void WidgetManager::Translate(UnicodeString& out, const char* text, const char* const* params) {
  // The closing null is not counted: {"a", "b", nullptr} gives 2.
  int32_t count = 0;
  while (params != nullptr && params[count] != nullptr) ++count;
  LocalizeText(out, text, &localization_, params, count);
}

void WidgetManager::TranslateN(UnicodeString& out, const char* text, const char* const* params,
                               int32_t count) {
  LocalizeText(out, text, &localization_, params, count);
}

void WidgetManager::TranslateMarkingParameters(UnicodeString& out, const char* text,
                                               const char* const* params, int32_t count,
                                               std::vector<TextSpan>& inserted) {
  LocalizeTextMarkingParameters(out, text, &localization_, params, count, inserted);
}

}  // namespace tsr
