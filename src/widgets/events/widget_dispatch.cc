// Event dispatch, the handler list of a widget and the widget's own routing of events.
#include "reflection/containers/base_container.h"
#include "script/callbacks/callback_table.h"
#include "widgets/core/widget.h"
#include "widgets/events/callback_widget_event_handler.h"
#include "widgets/events/widget_event.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

bool Widget::DispatchEvent(WidgetEvent& event) {
  if (GetWidgetManager() == nullptr) return false;
  // No widget is freed before the outermost dispatch ends, so the walk needs no counted holds:
  // a widget or parent whose last reference goes meanwhile only turns dying.
  BeginDispatchScope();
  bool handled = false;
  for (Widget* widget = this; widget != nullptr;) {
    Widget* parent = widget->GetParent();
    // Over the entries present now: handlers attached meanwhile wait for the next dispatch, and
    // a removed entry reads null until the outermost dispatch on the widget has ended.
    const uint32_t count = widget->handlers_.Count();
    ++widget->dispatch_depth_;
    for (uint32_t i = 0; i < count; ++i) {
      if (WidgetEventHandler* handler = widget->handlers_[i]) handled |= handler->OnEvent(event);
    }
    if (--widget->dispatch_depth_ == 0 && widget->removed_during_dispatch_ != 0) {
      widget->CompactHandlers();
    }
    if (handled || widget->OnEvent(event)) {
      handled = true;
      break;
    }
    widget = parent != nullptr && !parent->dying_ ? parent : nullptr;
  }
  EndDispatchScope();
  return handled;
}

void Widget::CompactHandlers() {
  removed_during_dispatch_ = 0;
  // The last entry moves into each freed position, as a removal outside a dispatch does.
  uint32_t i = 0;
  while (i < handlers_.Count()) {
    if (handlers_[i] != nullptr) {
      ++i;
      continue;
    }
    handlers_[i] = handlers_.Back();
    handlers_.PopBack();
  }
}

void Widget::AddHandler(WidgetEventHandler* handler) {
  if (handler == nullptr) return;
  handlers_.Push(handler);
  if (handler->HoldsAttachments()) held_handlers_.Push(handler);
  handler->HandlerAttached(this);
}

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
  if (handler == nullptr) return;
  bool removed = false;
  uint32_t i = 0;
  while (i < handlers_.Count()) {
    if (handlers_[i] != handler) {
      ++i;
      continue;
    }
    removed = true;
    if (dispatch_depth_ > 0) {
      handlers_[i++] = nullptr;
      ++removed_during_dispatch_;
    } else {
      handlers_[i] = handlers_.Back();
      handlers_.PopBack();
    }
  }
  if (!removed) return;
  if (handler == own_callback_handler_) own_callback_handler_ = nullptr;
  // One detach for all entries; the references the other entries took are given back too.
  const uint32_t held = ForgetHeldHandler(handler, /*every_entry=*/true);
  for (uint32_t i = 1; i < held; ++i) handler->WidgetGone(this);
  handler->HandlerDeattached(this);
}

void Widget::RemoveAllHandlers() {
  while (handlers_.Count() > 0) {
    WidgetEventHandler* handler = handlers_.Back();
    if (dispatch_depth_ > 0) {
      // The walk of the running dispatch keeps its positions: entries become null instead.
      uint32_t last = handlers_.Count();
      while (last > 0 && handlers_[last - 1] == nullptr) --last;
      if (last == 0) return;
      handler = handlers_[last - 1];
      handlers_[last - 1] = nullptr;
      ++removed_during_dispatch_;
    } else {
      handlers_.PopBack();
    }
    if (handler == nullptr) continue;
    if (handler == own_callback_handler_) own_callback_handler_ = nullptr;
    ForgetHeldHandler(handler, /*every_entry=*/false);
    handler->HandlerDeattached(this);
  }
}

uint32_t Widget::GetHandlerCount() const {
  uint32_t count = 0;
  for (const WidgetEventHandler* handler : handlers_) count += handler != nullptr ? 1 : 0;
  return count;
}

CallbackTable* Widget::GetCallbackTable(bool create) {
  for (WidgetEventHandler* handler : handlers_) {
    if (handler != nullptr && handler->IsA(CallbackWidgetEventHandler::kClassHash)) {
      return &static_cast<CallbackWidgetEventHandler*>(handler)->GetTable();
    }
  }
  if (!create) return nullptr;
  auto* handler = new CallbackWidgetEventHandler();
  AddHandler(handler);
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
  if (sources.IsEmpty()) return;
  GetCallbackTable(true)->AddCallbacksFromSource(event_id, sources.Data(), sources.Count());
}

bool Widget::OnEvent(WidgetEvent& event) {
  return RouteToTypedOperation(event);
}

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
  RefPtr<Widget> hold(target);
  for (Widget* ancestor = target->GetParent(); ancestor != nullptr;
       ancestor = ancestor->GetParent()) {
    ancestor->ScrollIntoView(target->GetScreenRect());
  }
  workspace->SetFocusedWidget(target, false);
  return true;
}

}  // namespace tsr
