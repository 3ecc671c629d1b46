/*
 * Turns a general widget event into a call of the virtual operation for its concrete kind, chosen
 * by the event's type key. Widget::OnEvent relies on this for a widget's own operations, and the
 * operation's answer goes back unchanged, so a true ends the climb in Widget::DispatchEvent.
 */
#include "widgets/events/widget_event_handler.h"

namespace tsr {

// One table for every handler: a widget's own operations and attached handler objects alike.
bool WidgetEventHandler::RouteToTypedOperation(WidgetEvent& event) {
  switch (event.GetTypeKey()) {
// The unchecked cast relies on the key being the hash of the event's exact class. A derived kind
// does not fall back to its base's case, so each routed kind needs its own entry.
#define TSR_ROUTE(EventClass, Operation) \
  case EventClass::kClassHash:           \
    return Operation(static_cast<EventClass&>(event));
    TSR_ROUTE(WidgetEventClick, OnClick)
    TSR_ROUTE(WidgetEventModalResult, OnModalResult)
    TSR_ROUTE(WidgetEventMouseDoubleClick, OnDoubleClick)
    TSR_ROUTE(WidgetEventSelect, OnSelect)
    TSR_ROUTE(WidgetEventFocus, OnFocus)
    TSR_ROUTE(WidgetEventFocusLost, OnFocusLost)
    TSR_ROUTE(WidgetEventMouseEnter, OnMouseEnter)
    TSR_ROUTE(WidgetEventMouseLeave, OnMouseLeave)
    TSR_ROUTE(WidgetEventMouseMove, OnMouseMove)
    TSR_ROUTE(WidgetEventMouseButtonDown, OnMouseButtonDown)
    TSR_ROUTE(WidgetEventMouseButtonUp, OnMouseButtonUp)
    TSR_ROUTE(WidgetEventMouseWheel, OnMouseWheel)
    TSR_ROUTE(WidgetEventKeyDown, OnKeyDown)
    TSR_ROUTE(WidgetEventKeyUp, OnKeyUp)
    TSR_ROUTE(WidgetEventKeyPress, OnKeyPress)
    TSR_ROUTE(WidgetEventChange, OnChange)
    TSR_ROUTE(WidgetEventNeedScroll, OnNeedScroll)
    TSR_ROUTE(WidgetEventController, OnController)
    TSR_ROUTE(WidgetEventItemSelected, OnItemSelected)
    TSR_ROUTE(WidgetEventResize, OnResize)
    TSR_ROUTE(WidgetEventChildAdd, OnChildAdd)
    TSR_ROUTE(WidgetEventChildRemove, OnChildRemove)
    TSR_ROUTE(WidgetEventUpdate, OnUpdate)
    TSR_ROUTE(WidgetEventModalClickOut, OnModalClickOut)
#undef TSR_ROUTE
    default:
      // Kinds without an entry, such as WidgetEventDrag, count as unhandled and go on to the
      // parent.
      return false;
  }
}

}  // namespace tsr
