/*
 * Adds the checkbox variable "Enabled" and keeps its index, except when a parent is given and
 * InheritVariables returns true, which ends the registration early.
 */
#include "widgets/classes/widget_component_class.h"

namespace tsr {

void WidgetComponentClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    if (InheritVariables(parent)) return;
  } else {
    VariableCategories::SetCurrentCategory(-1);
  }
  VariableDecl decl;
  decl.ConstructIntEnum(VariableType::kBoolean, "Enabled", 0, "1", "checkbox", nullptr, nullptr,
                        nullptr, 0);
  enabled_index = RegisterVariable(decl);
}

}  // namespace tsr
