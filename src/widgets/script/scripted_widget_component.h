#pragma once
// ScriptedWidgetComponentClass: the class of a widget component written in script. It is both a
// widget component class (what a layout's "components" entries name) and the script class of
// the component objects, which are scripted event handlers. Every script class derived from it
// is one as well.

#include <cstdint>

#include "widgets/classes/widget_component_class.h"
#include "widgets/script/scripted_widget_event_handler.h"

namespace tsr {

class ScriptedWidgetComponentClass : public WidgetComponentClass,
                                     public ScriptedWidgetEventHandlerClass {
  TSR_TYPED_ITEM(ScriptedWidgetComponentClass, WidgetComponentClass);

 public:
  ScriptedWidgetComponentClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                               Class* base);

  // A constructor that needs arguments cannot be called from a layout.
  bool IsAbstract() const override;
  // A new component object (its WidgetEventHandler part), or null when none could be made. A
  // class whose constructor needs arguments still gets an object, without constructors run.
  WidgetEventHandler* CreateComponent(BaseContainer* entry) override;
  // A component class too, with the handler's native part and the flags it is made with.
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;

 private:
  // Constructible without arguments: no constructor, or one without parameters.
  bool HasArgumentLessConstruction() const;
};

}  // namespace tsr
