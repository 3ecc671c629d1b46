#pragma once
// WidgetEventHandler: what a widget offers its events to. Every widget is one (its own typed
// operations); further handlers are attached to a widget's list (Widget::AddHandler). Each typed
// operation answers whether it handled the event; false unless a class says otherwise.

#include <cstdint>

#include "widgets/events/widget_event.h"

namespace tsr {

class Widget;

class WidgetEventHandler {
 public:
  virtual ~WidgetEventHandler() = default;

  virtual bool OnEvent(WidgetEvent& event) { return false; }

  virtual bool OnClick(WidgetEventClick& event) { return false; }
  virtual bool OnModalResult(WidgetEventModalResult& event) { return false; }
  virtual bool OnDoubleClick(WidgetEventMouseDoubleClick& event) { return false; }
  virtual bool OnSelect(WidgetEventSelect& event) { return false; }
  virtual bool OnFocus(WidgetEventFocus& event) { return false; }
  virtual bool OnFocusLost(WidgetEventFocusLost& event) { return false; }
  virtual bool OnMouseEnter(WidgetEventMouseEnter& event) { return false; }
  virtual bool OnMouseLeave(WidgetEventMouseLeave& event) { return false; }
  virtual bool OnMouseMove(WidgetEventMouseMove& event) { return false; }
  virtual bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) { return false; }
  virtual bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) { return false; }
  virtual bool OnMouseWheel(WidgetEventMouseWheel& event) { return false; }
  virtual bool OnKeyDown(WidgetEventKeyDown& event) { return false; }
  virtual bool OnKeyUp(WidgetEventKeyUp& event) { return false; }
  virtual bool OnKeyPress(WidgetEventKeyPress& event) { return false; }
  virtual bool OnChange(WidgetEventChange& event) { return false; }
  virtual bool OnNeedScroll(WidgetEventNeedScroll& event) { return false; }
  virtual bool OnController(WidgetEventController& event) { return false; }
  virtual bool OnItemSelected(WidgetEventItemSelected& event) { return false; }
  virtual bool OnResize(WidgetEventResize& event) { return false; }
  virtual bool OnChildAdd(WidgetEventChildAdd& event) { return false; }
  virtual bool OnChildRemove(WidgetEventChildRemove& event) { return false; }
  virtual bool OnUpdate(WidgetEventUpdate& event) { return false; }
  virtual bool OnModalClickOut(WidgetEventModalClickOut& event) { return false; }

  // Called after the handler was appended to `widget`'s list, and after it was removed from it.
  virtual void HandlerAttached(Widget* widget) {}
  virtual void HandlerDeattached(Widget* widget) {}
  // True when each attachment takes a reference on the handler. A widget destroyed with such a
  // handler still attached calls WidgetGone once per attachment instead of a detach (it can no
  // longer be handed to anyone); other handlers belong to whoever attached them and are not
  // touched then, as they may already be gone.
  virtual bool HoldsAttachments() const { return false; }
  virtual void WidgetGone(Widget* widget) {}

  // The handler object's class test; a widget's own handler part answers false.
  virtual bool IsA(uint64_t class_hash) { return false; }

 protected:
  // The typed operation of the event's kind; false for kinds without one.
  bool RouteToTypedOperation(WidgetEvent& event);
};

}  // namespace tsr
