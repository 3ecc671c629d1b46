/*
 * Carries widget events into script objects and answers with what the script returned. An event
 * enters through the generic operation, which offers it to the script first and routes it to the
 * typed operation if that declines; both end in one shared call helper that finds the script
 * method by name and remembers its index for the process. Attaching takes a reference on the
 * handler, and either detaching or the end of the widget gives it back, so the two sides must stay
 * paired.
 */
#include "widgets/script/scripted_widget_event_handler.h"

#include <cstring>

#include "script/binder/base_source_script_binder.h"
#include "script/natives/call_into_script.h"
#include "system/core/ref_count.h"
#include "widgets/core/widget.h"
#include "widgets/script/widget_natives.h"

namespace tsr {
namespace {

// One index per method for the whole process, -1 until a lookup found the method. Written
// without a lock: handlers run on the user-interface thread only.
int32_t g_method_indices[ScriptedWidgetEventHandler::kMethodCount] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
};

}  // namespace

// Indexed by Method, so the order must follow the enumeration: kOnModalResult is 2 and finds the
// third name. A new method also needs its own -1 in g_method_indices, because a missing
// initializer would be 0 and pass for an index already found.
const char* const ScriptedWidgetEventHandler::kMethodNames[kMethodCount] = {
    "OnEvent",           "OnClick",       "OnModalResult", "OnDoubleClick",   "OnSelect",
    "OnFocus",           "OnFocusLost",   "OnMouseEnter",  "OnMouseLeave",    "OnMouseButtonDown",
    "OnMouseButtonUp",   "OnMouseWheel",  "OnKeyDown",     "OnKeyUp",         "OnKeyPress",
    "OnChange",          "OnNeedScroll",  "OnController",  "OnItemSelected",  "OnResize",
    "OnChildAdd",        "OnChildRemove", "OnUpdate",      "OnModalClickOut", "HandlerAttached",
    "HandlerDeattached",
};

ScriptedWidgetEventHandler* ScriptedWidgetEventHandler::FromInstance(Instance* instance) {
  if (instance == nullptr || instance->GetClass() == nullptr) return nullptr;
  // The cast below is unchecked, so the class's native type name has to prove first that the
  // object really has a handler part.
  if (std::strcmp(instance->GetClass()->GetInstanceTypeName(), "ScriptedWidgetEventHandler") != 0) {
    return nullptr;
  }
  return static_cast<ScriptedWidgetEventHandler*>(instance);
}

// Only reads the slot. The lookup that fills it happens in CallHandlerMethod, so before a
// successful call of the method this answers -1.
int32_t ScriptedWidgetEventHandler::GetCachedMethodIndex(Method method) {
  return g_method_indices[method];
}

template <typename... Args>
bool ScriptedWidgetEventHandler::CallHandlerMethod(Method method, const Args&... args) {
  // A reference, so that the lookup below writes into the process-wide slot and later calls skip
  // the search by name.
  int32_t& index = g_method_indices[method];
  // A failed search leaves -1 in place and is repeated at the next call, so one class without the
  // method does not hide it from a class that has it.
  if (index == -1) index = GetClass()->FindFunctionIndex(kMethodNames[method]);
  if (index == -1) return false;
  ScriptResult result;
  CallScriptMethod(this, &result, static_cast<uint32_t>(index), args...);
  // A call that leaves no result counts as not handled, the same as a result of 0.
  return result && result->value.i != 0;
}

bool ScriptedWidgetEventHandler::OnEvent(WidgetEvent& event) {
  // The script may drop its last reference to this handler before the typed call is made.
  const RefPtr<ManagedInstance> hold = HoldForCall(this);
  // The generic method gets the type key and the widget, with zeros in the last two places. For a
  // click whose script OnEvent returns 0, the typed call follows and brings the position and
  // button, and its answer becomes the event's answer.
  if (CallHandlerMethod(kOnEvent, event.GetTypeKey(), event.widget, 0, 0)) return true;
  return RouteToTypedOperation(event);
}

// The methods take the record's fields in record order after the widget. The kinds whose records
// carry nothing beyond the widget and the position (modal result, double click, key up, modal
// click-out) still fill the further parameters the script declares: 0.
bool ScriptedWidgetEventHandler::OnClick(WidgetEventClick& event) {
  return CallHandlerMethod(kOnClick, event.widget, event.x, event.y, event.button);
}
bool ScriptedWidgetEventHandler::OnModalResult(WidgetEventModalResult& event) {
  return CallHandlerMethod(kOnModalResult, event.widget, event.x, event.y, 0, 0);
}
bool ScriptedWidgetEventHandler::OnDoubleClick(WidgetEventMouseDoubleClick& event) {
  return CallHandlerMethod(kOnDoubleClick, event.widget, event.x, event.y, 0);
}
bool ScriptedWidgetEventHandler::OnSelect(WidgetEventSelect& event) {
  return CallHandlerMethod(kOnSelect, event.widget, event.x, event.y);
}
bool ScriptedWidgetEventHandler::OnFocus(WidgetEventFocus& event) {
  return CallHandlerMethod(kOnFocus, event.widget, event.x, event.y);
}
bool ScriptedWidgetEventHandler::OnFocusLost(WidgetEventFocusLost& event) {
  return CallHandlerMethod(kOnFocusLost, event.widget, event.x, event.y);
}
bool ScriptedWidgetEventHandler::OnMouseEnter(WidgetEventMouseEnter& event) {
  return CallHandlerMethod(kOnMouseEnter, event.widget, event.x, event.y);
}
bool ScriptedWidgetEventHandler::OnMouseLeave(WidgetEventMouseLeave& event) {
  // A null object takes the second place, so x and y arrive one place later than in OnMouseEnter.
  return CallHandlerMethod(kOnMouseLeave, event.widget, nullptr, event.x, event.y);
}
bool ScriptedWidgetEventHandler::OnMouseButtonDown(WidgetEventMouseButtonDown& event) {
  return CallHandlerMethod(kOnMouseButtonDown, event.widget, event.x, event.y, event.button);
}
bool ScriptedWidgetEventHandler::OnMouseButtonUp(WidgetEventMouseButtonUp& event) {
  return CallHandlerMethod(kOnMouseButtonUp, event.widget, event.x, event.y, event.button);
}
bool ScriptedWidgetEventHandler::OnMouseWheel(WidgetEventMouseWheel& event) {
  return CallHandlerMethod(kOnMouseWheel, event.widget, event.x, event.y, event.wheel);
}
bool ScriptedWidgetEventHandler::OnKeyDown(WidgetEventKeyDown& event) {
  return CallHandlerMethod(kOnKeyDown, event.widget, event.x, event.y, event.key);
}
bool ScriptedWidgetEventHandler::OnKeyUp(WidgetEventKeyUp& event) {
  return CallHandlerMethod(kOnKeyUp, event.widget, event.x, event.y, 0);
}
bool ScriptedWidgetEventHandler::OnKeyPress(WidgetEventKeyPress& event) {
  return CallHandlerMethod(kOnKeyPress, event.widget, event.x, event.y, event.code);
}
bool ScriptedWidgetEventHandler::OnChange(WidgetEventChange& event) {
  return CallHandlerMethod(kOnChange, event.widget, event.x, event.y, event.finished);
}
bool ScriptedWidgetEventHandler::OnNeedScroll(WidgetEventNeedScroll& event) {
  // Old values come before new ones, and horizontal before vertical within each pair.
  return CallHandlerMethod(kOnNeedScroll, event.widget, event.x, event.y, event.old_horizontal,
                           event.old_vertical, event.new_horizontal, event.new_vertical);
}
bool ScriptedWidgetEventHandler::OnController(WidgetEventController& event) {
  // No position is passed here; the control goes over as a plain integer directly after the
  // widget.
  return CallHandlerMethod(kOnController, event.widget, static_cast<int32_t>(event.control),
                           event.state);
}
bool ScriptedWidgetEventHandler::OnItemSelected(WidgetEventItemSelected& event) {
  // The new cell comes before the old one, the reverse of the order in OnNeedScroll.
  return CallHandlerMethod(kOnItemSelected, event.widget, event.x, event.y, event.row, event.column,
                           event.oldRow, event.oldColumn);
}
bool ScriptedWidgetEventHandler::OnResize(WidgetEventResize& event) {
  return CallHandlerMethod(kOnResize, event.widget, event.x, event.y);
}
bool ScriptedWidgetEventHandler::OnChildAdd(WidgetEventChildAdd& event) {
  return CallHandlerMethod(kOnChildAdd, event.widget, event.child);
}
bool ScriptedWidgetEventHandler::OnChildRemove(WidgetEventChildRemove& event) {
  return CallHandlerMethod(kOnChildRemove, event.widget, event.child);
}
bool ScriptedWidgetEventHandler::OnUpdate(WidgetEventUpdate& event) {
  return CallHandlerMethod(kOnUpdate, event.widget);
}
bool ScriptedWidgetEventHandler::OnModalClickOut(WidgetEventModalClickOut& event) {
  return CallHandlerMethod(kOnModalClickOut, event.widget, event.x, event.y, 0);
}

void ScriptedWidgetEventHandler::HandlerAttached(Widget* widget) {
  // Taken before the script runs, so a script that drops its own references inside the call cannot
  // destroy the handler under it. One release in HandlerDeattached or WidgetGone balances it.
  AddReference(this);
  CallHandlerMethod(kHandlerAttached, widget);
}

void ScriptedWidgetEventHandler::HandlerDeattached(Widget* widget) {
  // The attachment's reference is still held during this call, which is why the release has to
  // come second.
  CallHandlerMethod(kHandlerDeattached, widget);
  // May be the last reference: nothing of this object is touched afterwards.
  ReleaseReference(this);
}

// Unlike HandlerDeattached, this path calls no script method.
void ScriptedWidgetEventHandler::WidgetGone(Widget* widget) {
  // The reference the attachment took; may be the last one.
  ReleaseReference(this);
}

ScriptedWidgetEventHandler::ScriptedWidgetEventHandler(const NativeConstruct& record)
    : ScriptedWidgetEventHandler(record.type) {
  // The delegated constructor has finished by now, so the members exist before values are written
  // into them. The argument is untyped: whoever fills the record must store a BaseContainer
  // pointer there.
  if (record.native_arg != nullptr) {
    BaseSourceScriptBinder::WriteToInstance(this, record.type,
                                            static_cast<BaseContainer*>(record.native_arg));
  }
}

void ScriptedWidgetEventHandlerClass::DeleteInstance(Instance* instance) {
  auto* managed = static_cast<ManagedInstance*>(instance);
  // A delete the base refuses (references remain) must leave the weak references working.
  if (managed->RefCount() == 0) {
    // Has to precede the base call, which may destroy the object and with it the way to its
    // tracker.
    if (WeakPtrTracker* tracker = managed->GetTracker()) tracker->target = nullptr;
  }
  ManagedClass::DeleteInstance(instance);
}

}  // namespace tsr
