#pragma once
// Widget events: the items raised on a widget with Widget::DispatchEvent. Each kind is a class of
// its own; its type id (GetTypeKey) is its class hash. Raisers build events on their stack; an
// event lives for the duration of its dispatch.
//
//   WidgetEventChildAdd event(parent, child);
//   parent->DispatchEvent(event);

#include <cstdint>

#include "system/core/base_item.h"

namespace tsr {

class Widget;

class WidgetEvent : public Event {
  TSR_TYPED_ITEM(WidgetEvent, Event);

 public:
  explicit WidgetEvent(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0)
      : widget(event_widget), x(event_x), y(event_y) {}

  // The widget the event concerns; for child events, the parent.
  Widget* widget;
  // Zero when the raiser has no position.
  int32_t x;
  int32_t y;
};

// A kind that carries only the common fields.
#define TSR_WIDGET_EVENT_KIND(Name, Base) \
  class Name : public Base {              \
    TSR_TYPED_ITEM(Name, Base);           \
                                          \
   public:                                \
    using Base::Base;                     \
  }

TSR_WIDGET_EVENT_KIND(WidgetEventMouseButton, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventClick, WidgetEventMouseButton);
TSR_WIDGET_EVENT_KIND(WidgetEventModalResult, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseDoubleClick, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventSelect, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseEnter, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseLeave, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseMove, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseButtonDown, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseButtonUp, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseWheel, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventKeyDown, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventKeyUp, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventKeyPress, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventChange, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventScrollChange, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventNeedScroll, WidgetEventScrollChange);
TSR_WIDGET_EVENT_KIND(WidgetEventSliderChange, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventItemSelected, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventResize, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventUpdate, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventModalClickOut, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDrag, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDrop, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDropReceived, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDragging, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDraggingOver, WidgetEvent);

#undef TSR_WIDGET_EVENT_KIND

// Child events: the widget is the parent, the position zero.
class WidgetEventChildAdd : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventChildAdd, WidgetEvent);

 public:
  WidgetEventChildAdd(Widget* parent, Widget* added) : WidgetEvent(parent), child(added) {}

  Widget* child;
};

class WidgetEventChildRemove : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventChildRemove, WidgetEvent);

 public:
  WidgetEventChildRemove(Widget* parent, Widget* removed) : WidgetEvent(parent), child(removed) {}

  Widget* child;
};

// Focus events: `other` is the widget that lost the focus (WidgetEventFocus) or gains it
// (WidgetEventFocusLost), null when there is none.
class WidgetEventFocus : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventFocus, WidgetEvent);

 public:
  explicit WidgetEventFocus(Widget* target, Widget* other_widget = nullptr)
      : WidgetEvent(target), other(other_widget) {}

  Widget* other;
};

class WidgetEventFocusLost : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventFocusLost, WidgetEvent);

 public:
  explicit WidgetEventFocusLost(Widget* target, Widget* other_widget = nullptr)
      : WidgetEvent(target), other(other_widget) {}

  Widget* other;
};

// The controls of controller events (also the script enumeration ControlID).
enum class ControlID : int32_t {
  NONE = 0,
  SELECT = 1,
  BACK = 2,
  LEFT = 3,
  RIGHT = 4,
  UP = 5,
  DOWN = 6,
  MENU = 7,
  DRAG = 8,
  TABLEFT = 9,
  TABRIGHT = 10,
  RADIALMENU = 11,
  COUNT = 12,
};

class WidgetEventController : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventController, WidgetEvent);

 public:
  WidgetEventController(Widget* event_widget, ControlID event_control, int32_t event_state)
      : WidgetEvent(event_widget), control(event_control), state(event_state) {}

  ControlID control;
  // 1 while the control is pressed.
  int32_t state;
};

}  // namespace tsr
