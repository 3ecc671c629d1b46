/*
 * Declares one Boolean variable, off by default, after the styled level's own variables, and keeps
 * its index in a static member shared by the whole class.
 */
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

void UIWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    // A true result ends registration here.
    if (InheritVariables(parent)) return;
  } else {
    StyledWidgetClass::RegisterVariables(registry, nullptr);
  }
  SetCategory("Widget", -45);
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kBoolean, "no focus", 0, "0", "checkbox", nullptr,
                        "Won't get focus", nullptr, 0);
  no_focus_index = RegisterVariable(decl);
  VariableCategories::SetCurrentCategory(-1);
}

}  // namespace tsr
