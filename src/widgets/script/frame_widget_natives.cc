/*
 * Declares the script class "FrameWidget" with the native size of a plain Widget.
 */
#include "widgets/script/frame_widget_natives.h"

#include "widgets/core/widget.h"
#include "widgets/script/widget_script_class.h"

namespace tsr {

FrameWidgetRegistratorType::FrameWidgetRegistratorType(ScriptRegistrator** list)
    : ScriptRegistrator(0, list) {}

void FrameWidgetRegistratorType::Declare(ScriptRegistratorArgs& args) {
  Class* type = DeclareWidgetKindClass(args.context, "FrameWidget", sizeof(Widget));
  // A pass without the bind flag leaves the class kept earlier.
  if (type != nullptr && (args.flags & kScriptRegistratorBind) != 0) script_class_ = type;
}

}  // namespace tsr
