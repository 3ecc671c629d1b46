#include "widgets/script/frame_widget_natives.h"

#include "script/script_context.h"
#include "widgets/core/widget.h"
#include "widgets/script/widget_script_class.h"

namespace tsr {

Class* DeclareWidgetKindClass(ScriptContext* context, const char* class_name) {
  Class* type = context->FindClass(class_name);
  if (type != nullptr) return type;
  type = new WidgetScriptClass(context, class_name, sizeof(Widget), nullptr);
  if (!context->RegisterClass(type)) {
    delete type;
    return nullptr;
  }
  return type;
}

FrameWidgetRegistratorType::FrameWidgetRegistratorType(ScriptRegistrator** list)
    : ScriptRegistrator(0, list) {}

void FrameWidgetRegistratorType::Declare(ScriptRegistratorArgs& args) {
  Class* type = DeclareWidgetKindClass(args.context, "FrameWidget");
  if (type != nullptr && (args.flags & kScriptRegistratorBind) != 0) script_class_ = type;
}

}  // namespace tsr
