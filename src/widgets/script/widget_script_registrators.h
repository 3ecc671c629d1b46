#pragma once
// The script registrators of the widget framework: the "Widget" class with its natives
// (priority 0, with the other widget kinds), the scripted handler class (1), the scripted
// component class derived from it (2), and the WidgetType constants, linked after every widget
// class exists (1000). The objects are defined in widgets/widget_registrators.cc, in the
// start-up sequence.

#include <cstdint>

#include "script/registration/class_registrator.h"
#include "script/registration/script_registrator.h"

namespace tsr {

class WidgetRegistratorType final : public ScriptRegistrator {
 public:
  explicit WidgetRegistratorType(ScriptRegistrator** list = nullptr);

  // Finds or makes "Widget", keeps it for new widgets and binds its natives.
  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override { return true; }
};

class ScriptedWidgetEventHandlerClassRegistratorType final : public ClassRegistrator {
 public:
  explicit ScriptedWidgetEventHandlerClassRegistratorType(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
};

class ScriptedWidgetComponentClassRegistratorType final : public DerivedClassRegistrator {
 public:
  explicit ScriptedWidgetComponentClassRegistratorType(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
};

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
