/*
 * Publishes widget classes to a script context in two passes. Declaring finds or makes the
 * "Widget" class and binds its natives; linking then copies the type id of each class the widget
 * manager lists into a member of the script class "WidgetType". Without the bind flag the natives
 * are still bound, but the class is not kept for new widgets and no type id is written.
 */
#include "widgets/script/widget_script_registrators.h"

#include <cstdio>
#include <string>

#include "script/context/script_context.h"
#include "script/registration/registration_reports.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "widgets/classes/widget_class.h"
#include "widgets/core/widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/script/scripted_widget_component.h"
#include "widgets/script/scripted_widget_event_handler.h"
#include "widgets/script/widget_natives.h"
#include "widgets/script/widget_script_class.h"

namespace tsr {
namespace {

constexpr uint32_t kWidgetKindPriority = 0;
constexpr uint32_t kWidgetTypesPriority = 1000;

// Sets the WidgetType member named after the class's type name, when there is one.
void LinkWidgetTypeConstant(const Class* widget_type, const WidgetClass* widget_class) {
  const char* type_name = widget_class->GetWidgetTypeName();
  char local[64];
  // Declared outside the branch below because member_name may point into it until the lookup is
  // done.
  std::string long_name;
  const char* member_name = local;
  const int length = std::snprintf(local, sizeof(local), "%sTypeID", type_name);
  if (length < 0) return;
  // The suffix adds 6 characters, so a type name of 57 gives 63 and just fits with its terminator.
  // At 58 the reported length is 64, the buffer holds a cut name, and the string takes over.
  if (static_cast<size_t>(length) >= sizeof(local)) {
    long_name = std::string(type_name) + "TypeID";
    member_name = long_name.c_str();
  }
  Variable* member = widget_type->FindVariable(member_name);
  if (member == nullptr) return;
  member->value.bits = uint64_t{widget_class->GetWidgetTypeId()};
}

}  // namespace

WidgetRegistratorType::WidgetRegistratorType(ScriptRegistrator** list)
    : ScriptRegistrator(kWidgetKindPriority, list) {}

void WidgetRegistratorType::Declare(ScriptRegistratorArgs& args) {
  Class* type = DeclareWidgetKindClass(args.context, "Widget", sizeof(Widget));
  if (type == nullptr) return;
  if ((args.flags & kScriptRegistratorBind) != 0) SetWidgetScriptClass(type);
  BindWidgetNatives(args.context, type);
}

WidgetClassesRegistratorType::WidgetClassesRegistratorType(ScriptRegistrator** list)
    : ScriptRegistrator(kWidgetTypesPriority, list) {}

bool WidgetClassesRegistratorType::Link(ScriptRegistratorArgs& args) {
  if ((args.flags & kScriptRegistratorBind) == 0) return true;
  const Class* widget_type = args.context->FindClass("WidgetType");
  if (widget_type == nullptr) {
    ReportMissingScriptDeclaration("WidgetType");
    // Still a success: every path of this link returns true, so a missing class costs the
    // constants and not the whole link.
    return true;
  }
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return true;
  const uint32_t count = manager->GetWidgetClassCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (const WidgetClass* widget_class = manager->GetWidgetClass(i)) {
      LinkWidgetTypeConstant(widget_type, widget_class);
    }
  }
  return true;
}

Class* GetLinkedScriptedWidgetEventHandlerClass() {
  return ScriptedWidgetEventHandlerClassRegistrator.linked_class();
}

Class* GetLinkedScriptedWidgetComponentClass() {
  return ScriptedWidgetComponentClassRegistrator.linked_class();
}

}  // namespace tsr
