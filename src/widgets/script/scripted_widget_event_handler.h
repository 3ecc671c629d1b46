#pragma once
// ScriptedWidgetEventHandler: a script object that answers widget events. Each event operation
// calls the script method of the same name with the event's values; a non-zero integer result
// means handled. A widget holds a reference to every scripted handler attached to it, so the
// handler lives while attached and sees its detach call before it can die.
//
//   widget->AddHandler(handler);   // HandlerAttached: one more reference, then the script call
//   widget->RemoveHandler(handler);  // the script call, then the reference goes

#include <cstdint>

#include "script/instances/instance.h"
#include "script/types/native_script_class.h"
#include "system/core/base_item.h"
#include "widgets/events/widget_event_handler.h"

namespace tsr {

class BaseContainer;

class ScriptedWidgetEventHandler : public ManagedScriptInstance,
                                   public WidgetEventHandler,
                                   public BaseItem {
  TSR_TYPED_ITEM(ScriptedWidgetEventHandler, BaseItem);

 public:
  // The script methods answering the events, in the order of the handler interface.
  enum Method : uint32_t {
    kOnEvent,
    kOnClick,
    kOnModalResult,
    kOnDoubleClick,
    kOnSelect,
    kOnFocus,
    kOnFocusLost,
    kOnMouseEnter,
    kOnMouseLeave,
    kOnMouseButtonDown,
    kOnMouseButtonUp,
    kOnMouseWheel,
    kOnKeyDown,
    kOnKeyUp,
    kOnKeyPress,
    kOnChange,
    kOnNeedScroll,
    kOnController,
    kOnItemSelected,
    kOnResize,
    kOnChildAdd,
    kOnChildRemove,
    kOnUpdate,
    kOnModalClickOut,
    kHandlerAttached,
    kHandlerDeattached,
    kMethodCount,
  };
  static const char* const kMethodNames[kMethodCount];

  explicit ScriptedWidgetEventHandler(Class* type) : ManagedScriptInstance(type) {}
  // A new instance's native part: with a property set as the record's argument, its values go
  // into the members of the same names.
  explicit ScriptedWidgetEventHandler(const NativeConstruct& record);

  // The handler part of a script object whose class is (derived from) the handler class; null
  // for any other object.
  static ScriptedWidgetEventHandler* FromInstance(Instance* instance);
  // The method index every handler uses for `method`: looked up by name in the first caller's
  // class and kept for the process (derived classes keep their base's indices); -1 while absent.
  static int32_t GetCachedMethodIndex(Method method);

  // A script "OnEvent" answering non-zero keeps the typed call from happening.
  bool OnEvent(WidgetEvent& event) override;
  bool OnClick(WidgetEventClick& event) override;
  bool OnModalResult(WidgetEventModalResult& event) override;
  bool OnDoubleClick(WidgetEventMouseDoubleClick& event) override;
  bool OnSelect(WidgetEventSelect& event) override;
  bool OnFocus(WidgetEventFocus& event) override;
  bool OnFocusLost(WidgetEventFocusLost& event) override;
  bool OnMouseEnter(WidgetEventMouseEnter& event) override;
  bool OnMouseLeave(WidgetEventMouseLeave& event) override;
  bool OnMouseMove(WidgetEventMouseMove& event) override { return false; }
  bool OnMouseButtonDown(WidgetEventMouseButtonDown& event) override;
  bool OnMouseButtonUp(WidgetEventMouseButtonUp& event) override;
  bool OnMouseWheel(WidgetEventMouseWheel& event) override;
  bool OnKeyDown(WidgetEventKeyDown& event) override;
  bool OnKeyUp(WidgetEventKeyUp& event) override;
  bool OnKeyPress(WidgetEventKeyPress& event) override;
  bool OnChange(WidgetEventChange& event) override;
  bool OnNeedScroll(WidgetEventNeedScroll& event) override;
  bool OnController(WidgetEventController& event) override;
  bool OnItemSelected(WidgetEventItemSelected& event) override;
  bool OnResize(WidgetEventResize& event) override;
  bool OnChildAdd(WidgetEventChildAdd& event) override;
  bool OnChildRemove(WidgetEventChildRemove& event) override;
  bool OnUpdate(WidgetEventUpdate& event) override;
  bool OnModalClickOut(WidgetEventModalClickOut& event) override;
  void HandlerAttached(Widget* widget) override;
  void HandlerDeattached(Widget* widget) override;
  bool HoldsAttachments() const override { return true; }
  void WidgetGone(Widget* widget) override;
  bool IsA(uint64_t class_hash) override { return IsItemOf(class_hash); }

 private:
  // Through the BaseItem part's (virtual) type test.
  bool IsItemOf(uint64_t class_hash) const {
    return static_cast<const BaseItem*>(this)->IsA(class_hash);
  }
  // Calls the method with the arguments; true when it answered a non-zero integer. A method the
  // class lacks answers false without a call.
  template <typename... Args>
  bool CallHandlerMethod(Method method, const Args&... args);
};

// The script class of ScriptedWidgetEventHandler and of every class derived from it in script.
class ScriptedWidgetEventHandlerClass
    : public NativeScriptClass<ScriptedWidgetEventHandler, "ScriptedWidgetEventHandler",
                               ScriptedWidgetEventHandlerClass, DerivedFlags::kKept> {
 public:
  using NativeScriptClass::NativeScriptClass;

  // Weak references read null before the script destructors run.
  void DeleteInstance(Instance* instance) override;
};

}  // namespace tsr
