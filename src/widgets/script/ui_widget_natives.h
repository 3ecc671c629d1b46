#pragma once
// The script class "UIWidget" and its natives: the setters and getters of the text style record
// of a styled control. Each takes the widget as its instance, touches only the record (no layout
// or redraw follows) and does nothing for an instance that is no UIWidget.

#include <cstdint>

#include "script/registration/script_registrator.h"

namespace tsr {

class Class;
class ScriptContext;

// Binds the natives to `type` in the order the scripts declare them.
void BindUIWidgetNatives(ScriptContext* context, Class* type);

class UIWidgetRegistratorType final : public ScriptRegistrator {
 public:
  explicit UIWidgetRegistratorType(ScriptRegistrator** list = nullptr);

  // Finds or makes "UIWidget" (a widget class with no base), keeps it when the pass binds, and
  // binds its natives.
  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override { return true; }

  // The class the last binding pass kept; null before one.
  Class* GetScriptClass() const { return script_class_; }

 private:
  Class* script_class_ = nullptr;
};

// Defined in widgets/widget_registrators.cc, in the start-up sequence.
extern UIWidgetRegistratorType UIWidgetRegistrator;

}  // namespace tsr
