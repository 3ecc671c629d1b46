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

// The engine's event base is no step of a widget event's identity: its hash chain runs from
// BaseItem straight to WidgetEvent, so a click has depth 4.
class WidgetEvent : public Event {
  TSR_TYPED_ITEM(WidgetEvent, BaseItem);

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
TSR_WIDGET_EVENT_KIND(WidgetEventModalResult, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseDoubleClick, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventSelect, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseEnter, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseLeave, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventMouseMove, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventKeyUp, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventResize, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventUpdate, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventModalClickOut, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDrag, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDrop, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDropReceived, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDragging, WidgetEvent);
TSR_WIDGET_EVENT_KIND(WidgetEventDraggingOver, WidgetEvent);

// A press or release of mouse button `button` (0 left, 1 right, 2 middle) at (x, y).
class WidgetEventMouseButtonDown : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventMouseButtonDown, WidgetEvent);

 public:
  explicit WidgetEventMouseButtonDown(Widget* event_widget, int32_t event_x = 0,
                                      int32_t event_y = 0, int32_t event_button = 0)
      : WidgetEvent(event_widget, event_x, event_y), button(event_button) {}

  int32_t button;
};

class WidgetEventMouseButtonUp : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventMouseButtonUp, WidgetEvent);

 public:
  explicit WidgetEventMouseButtonUp(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                                    int32_t event_button = 0)
      : WidgetEvent(event_widget, event_x, event_y), button(event_button) {}

  int32_t button;
};

// Wheel notches at (x, y): positive turns away from the user (up).
class WidgetEventMouseWheel : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventMouseWheel, WidgetEvent);

 public:
  explicit WidgetEventMouseWheel(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                                 float event_wheel = 0.0f)
      : WidgetEvent(event_widget, event_x, event_y), wheel(event_wheel) {}

  float wheel;
};

// The kinds below carry fields of their own behind the common ones. Their constructors take the
// fields in record order, so raisers that know only the position keep the short form; a field
// left out means the left button, no key, no selection or a finished change.

class WidgetEventClick : public WidgetEventMouseButton {
  TSR_TYPED_ITEM(WidgetEventClick, WidgetEventMouseButton);

 public:
  explicit WidgetEventClick(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                            int32_t event_button = 0)
      : WidgetEventMouseButton(event_widget, event_x, event_y), button(event_button) {}

  // The mouse button index; 0 is the left button (and what controller clicks report).
  int32_t button;
};

class WidgetEventKeyDown : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventKeyDown, WidgetEvent);

 public:
  explicit WidgetEventKeyDown(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                              uint32_t event_key = 0)
      : WidgetEvent(event_widget, event_x, event_y), key(event_key) {}

  // The key code as the keyboard listener received it.
  uint32_t key;
};

class WidgetEventKeyPress : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventKeyPress, WidgetEvent);

 public:
  explicit WidgetEventKeyPress(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                               uint32_t character_code = 0)
      : WidgetEvent(event_widget, event_x, event_y), code(character_code) {}

  // The character about to be inserted; a handler taking the event cancels it.
  uint32_t code;
};

class WidgetEventChange : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventChange, WidgetEvent);

 public:
  explicit WidgetEventChange(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                             uint8_t event_finished = 1)
      : WidgetEvent(event_widget, event_x, event_y), finished(event_finished) {}

  // 1 when the change is complete, 0 while it is still going on (a drag, typing).
  uint8_t finished;
};

// Scroll positions are fractions from 0 (top, left) to 1 (bottom, right).
class WidgetEventScrollChange : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventScrollChange, WidgetEvent);

 public:
  explicit WidgetEventScrollChange(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                                   float old_h = 0.0f, float old_v = 0.0f, float new_h = 0.0f,
                                   float new_v = 0.0f)
      : WidgetEvent(event_widget, event_x, event_y),
        old_horizontal(old_h),
        old_vertical(old_v),
        new_horizontal(new_h),
        new_vertical(new_v) {}

  float old_horizontal;
  float old_vertical;
  float new_horizontal;
  float new_vertical;
};

TSR_WIDGET_EVENT_KIND(WidgetEventNeedScroll, WidgetEventScrollChange);

class WidgetEventSliderChange : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventSliderChange, WidgetEvent);

 public:
  explicit WidgetEventSliderChange(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                                   float new_value = 0.0f)
      : WidgetEvent(event_widget, event_x, event_y), value(new_value) {}

  // The new scroll position, 0 (top) to 1 (bottom).
  float value;
};

// Rows and columns are -1 for "no selection".
class WidgetEventItemSelected : public WidgetEvent {
  TSR_TYPED_ITEM(WidgetEventItemSelected, WidgetEvent);

 public:
  explicit WidgetEventItemSelected(Widget* event_widget, int32_t event_x = 0, int32_t event_y = 0,
                                   int32_t new_row = -1, int32_t new_column = -1,
                                   int32_t old_row = -1, int32_t old_column = -1)
      : WidgetEvent(event_widget, event_x, event_y),
        row(new_row),
        column(new_column),
        oldRow(old_row),
        oldColumn(old_column) {}

  int32_t row;
  int32_t column;
  int32_t oldRow;
  int32_t oldColumn;
};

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
