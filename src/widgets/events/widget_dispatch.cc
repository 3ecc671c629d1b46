// Event dispatch, the handler list of a widget and the widget's own routing of events.
#include <optional>

#include "reflection/containers/base_container.h"
#include "script/callbacks/callback_table.h"
#include "widgets/core/widget.h"
#include "widgets/events/callback_widget_event_handler.h"
#include "widgets/events/widget_event.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

// Offers the event to this widget and then to each parent in turn until one handles it. At each
// step the attached handlers run before the widget's own OnEvent; event.widget stays as the raiser
// set it.
bool Widget::DispatchEvent(WidgetEvent& event) {
  if (GetWidgetManager() == nullptr) return false;
  // No widget is freed before the outermost dispatch ends, so the walk needs no counted holds:
  // a widget or parent whose last reference goes meanwhile only turns dying.
  BeginDispatchScope();
  bool handled = false;
  for (Widget* widget = this; widget != nullptr;) {
    // Read before the handlers run, so one that takes the widget out of its parent does not cut
    // the climb short.
    Widget* parent = widget->GetParent();
    // Handlers attached meanwhile wait for the next dispatch; one removed meanwhile is skipped.
    widget->handlers_.Notify(
        [&](WidgetEventHandler* handler) { handled |= handler->OnEvent(event); });
    // A handler's true does not keep the event from the other handlers in the same list; it skips
    // the widget's own OnEvent and ends the climb.
    if (handled || widget->OnEvent(event)) {
      handled = true;
      break;
    }
    widget = parent != nullptr && !parent->dying_ ? parent : nullptr;
  }
  EndDispatchScope();
  return handled;
}

// A handler may be attached more than once; held_handlers_ then gets one entry per attachment,
// which the removal paths count on.
void Widget::AddHandler(WidgetEventHandler* handler) {
  if (handler == nullptr) return;
  handlers_.Add(handler);
  if (handler->HoldsAttachments()) held_handlers_.Push(handler);
  handler->HandlerAttached(this);
}

// Fills each gap with the last entry, so order is lost and the index stays put to test the moved
// entry. Forgetting every A in [A, B, A] gives [A, B], then [B], and returns 2.
uint32_t Widget::ForgetHeldHandler(WidgetEventHandler* handler, bool every_entry) {
  uint32_t forgotten = 0;
  for (uint32_t i = 0; i < held_handlers_.Count();) {
    if (held_handlers_[i] != handler) {
      ++i;
      continue;
    }
    held_handlers_[i] = held_handlers_.Back();
    held_handlers_.PopBack();
    ++forgotten;
    if (!every_entry) break;
  }
  return forgotten;
}

void Widget::RemoveHandler(WidgetEventHandler* handler) {
  if (handler == nullptr || handlers_.RemoveEvery(handler) == 0) return;
  if (handler == own_callback_handler_) own_callback_handler_ = nullptr;
  // One detach for all entries; the references the other entries took are given back too.
  const uint32_t held = ForgetHeldHandler(handler, /*every_entry=*/true);
  // Starts at 1 because the detach below stands for one attachment: with three held entries,
  // WidgetGone runs twice. The detach comes last, as it may delete the handler.
  for (uint32_t i = 1; i < held; ++i) handler->WidgetGone(this);
  handler->HandlerDeattached(this);
}

void Widget::RemoveAllHandlers() {
  // From the last entry back; a dispatch that is running keeps its walk.
  while (std::optional<WidgetEventHandler*> last = handlers_.TakeLast()) {
    WidgetEventHandler* handler = *last;
    if (handler == own_callback_handler_) own_callback_handler_ = nullptr;
    // Drops one held entry per list entry, so a handler attached twice is detached twice here,
    // unlike in RemoveHandler.
    ForgetHeldHandler(handler, /*every_entry=*/false);
    handler->HandlerDeattached(this);
  }
}

uint32_t Widget::GetHandlerCount() const {
  return static_cast<uint32_t>(handlers_.size());
}

CallbackTable* Widget::GetCallbackTable(bool create) {
  if (WidgetEventHandler* const* found = handlers_.FindIf([](WidgetEventHandler* handler) {
        return handler->IsA(CallbackWidgetEventHandler::kClassHash);
      })) {
    return &static_cast<CallbackWidgetEventHandler*>(*found)->GetTable();
  }
  if (!create) return nullptr;
  auto* handler = new CallbackWidgetEventHandler();
  AddHandler(handler);
  // Only a handler created here is recorded; one attached from elsewhere is found by the search
  // above but leaves this field alone.
  own_callback_handler_ = handler;
  return &handler->GetTable();
}

void Widget::BindSourceCallback(uint32_t event_id, BaseContainer* source, uint32_t property_index) {
  if (source == nullptr) return;
  const auto* objects = source->GetArray<VariableType::kObjectArray>(property_index);
  if (objects == nullptr || objects->IsEmpty()) return;
  GenericArray<BaseContainer*> sources;
  sources.Reserve(objects->Count());
  for (const RefPtr<SharedItem>& held : *objects) {
    if (auto* entry = ItemCast<BaseContainer>(held.Get())) sources.Push(entry);
  }
  // Checked before GetCallbackTable(true), so an array without usable entries does not leave an
  // empty handler on the widget.
  if (sources.IsEmpty()) return;
  GetCallbackTable(true)->AddCallbacksFromSource(event_id, sources.Data(), sources.Count());
}

bool Widget::OnEvent(WidgetEvent& event) {
  return RouteToTypedOperation(event);
}

// Moves the focus on a direction press. An event that climbs to an ancestor of the focused widget
// fails the focus test there, so a press moves the focus from the focused widget only.
bool Widget::OnController(WidgetEventController& event) {
  auto* workspace = ItemCast<WorkspaceWidget>(GetWorkspace());
  if (workspace == nullptr || workspace->GetFocusedWidget() != this || event.state != 1) {
    return false;
  }
  int32_t dx = 0;
  int32_t dy = 0;
  switch (event.control) {
    case ControlID::LEFT:
      dx = -1;
      break;
    case ControlID::RIGHT:
      dx = 1;
      break;
    case ControlID::UP:
      dy = -1;
      break;
    case ControlID::DOWN:
      dy = 1;
      break;
    default:
      return false;
  }
  Widget* target =
      workspace->FindNavigationTarget(this, nullptr, GetScreenRect(), GetVisibleRect(), dx, dy);
  if (target == nullptr) return false;
  // Keeps the target alive through the scrolling, since it is still needed for the focus change.
  RefPtr<Widget> hold(target);
  for (Widget* ancestor = target->GetParent(); ancestor != nullptr;
       ancestor = ancestor->GetParent()) {
    // The rectangle is read again for each ancestor, because scrolling an inner one can move the
    // target.
    ancestor->ScrollIntoView(target->GetScreenRect());
  }
  workspace->SetFocusedWidget(target, false);
  return true;
}

}  // namespace tsr
