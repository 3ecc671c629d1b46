#pragma once
// The script registrators of the widget framework: the "Widget" class with its natives
// (priority 0, with the other widget kinds), the scripted handler class (1), the scripted
// component class derived from it (2), and the WidgetType constants, linked after every widget
// class exists (1000). The objects are defined in widgets/widget_registrators.cc, in the
// start-up sequence.

#include <cstdint>

#include "script/registration/native_class_registrator.h"
#include "script/registration/script_registrator.h"
#include "widgets/script/scripted_widget_component.h"
#include "widgets/script/scripted_widget_event_handler.h"

namespace tsr {

class WidgetRegistratorType final : public ScriptRegistrator {
 public:
  explicit WidgetRegistratorType(ScriptRegistrator** list = nullptr);

  // Finds or makes "Widget", keeps it for new widgets and binds its natives.
  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override { return true; }
};

using ScriptedWidgetEventHandlerClassRegistratorType =
    NativeClassRegistrator<ScriptedWidgetEventHandlerClass>;
// Without the handler class (refused by the context) the component is made on the managed root.
using ScriptedWidgetComponentClassRegistratorType =
    NativeClassRegistrator<ScriptedWidgetComponentClass>;

// Writes every widget class's type id into the WidgetType member "<type name>TypeID".
class WidgetClassesRegistratorType final : public ScriptRegistrator {
 public:
  explicit WidgetClassesRegistratorType(ScriptRegistrator** list = nullptr);

  bool Link(ScriptRegistratorArgs& args) override;
};

// The classes the last link pass took; null before one, or when the context lacks them.
Class* GetLinkedScriptedWidgetEventHandlerClass();
Class* GetLinkedScriptedWidgetComponentClass();

extern WidgetRegistratorType WidgetRegistrator;
extern ScriptedWidgetEventHandlerClassRegistratorType ScriptedWidgetEventHandlerClassRegistrator;
extern ScriptedWidgetComponentClassRegistratorType ScriptedWidgetComponentClassRegistrator;
extern WidgetClassesRegistratorType WidgetClassesRegistrator;

}  // namespace tsr
