#pragma once
// The script class "FrameWidget". Frame widgets have no natives of their own: scripts reach
// them through "Widget"'s.

#include "script/registration/script_registrator.h"

namespace tsr {

class Class;

class FrameWidgetRegistratorType final : public ScriptRegistrator {
 public:
  explicit FrameWidgetRegistratorType(ScriptRegistrator** list = nullptr);

  // Finds or makes "FrameWidget" and keeps it when the pass binds.
  void Declare(ScriptRegistratorArgs& args) override;
  bool Link(ScriptRegistratorArgs& args) override { return true; }

  // The class the last binding pass kept; null before one.
  Class* GetScriptClass() const { return script_class_; }

 private:
  Class* script_class_ = nullptr;
};

// Defined in widgets/widget_registrators.cc, in the start-up sequence.
extern FrameWidgetRegistratorType FrameWidgetRegistrator;

}  // namespace tsr
