/*
 * Registers the variables of the debug description, which nests from the top down: the description
 * holds groups, a group holds controls, and a control is a command or a variable control. Each
 * method builds a local table of rows that point at the class's static index fields and passes it
 * to RegisterVariableRows.
 */
#include "animation/definitions/debug_control_classes.h"

#include "animation/definitions/definition_rows.h"

namespace tsr {

using anim_rows::Default;
using anim_rows::Objects;
using anim_rows::Row;

void AnimSrcDebugCtlCmdClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kResourceName, "Binding", "searchcombobox", &binding_index),
      Row(VariableType::kScalar, "FloatVal", "editbox", &float_val_index),
      Default(VariableType::kInteger, "IntVal", "spinbox", "0", &int_val_index),
  };
  // The template argument names the direct C++ base, here the abstract control class. Classes that
  // derive straight from BaseClass leave it out, so a change of base in the header has to be
  // matched here.
  RegisterVariableRows<AnimSrcDebugCtlClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcDebugCtlVarClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kResourceName, "Binding", "searchcombobox", &binding_index),
      Row(VariableType::kScalar, "FloatVal", "editbox", &float_val_index),
      Default(VariableType::kInteger, "IntVal", "spinbox", "0", &int_val_index),
      Row(VariableType::kBoolean, "BoolVal", "checkbox", &bool_val_index),
      Row(VariableType::kString, "StringVal", "editbox", &string_val_index),
  };
  RegisterVariableRows<AnimSrcDebugCtlClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcDebugCtlGroupClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  const VariableRow kRows[] = {Objects("DebugControls", "AnimSrcDebugCtl", &debug_controls_index)};
  // The count shows whether the call below added anything. If it did not, debug_controls_index may
  // not name a variable of this class, so the flags are set only after the table has grown.
  const uint32_t before = GetVariableCount();
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
  if (GetVariableCount() > before) GetVariable(debug_controls_index).flags = 1;
}

void AnimSrcGDClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Objects("DebugControlGroups", "AnimSrcDebugCtlGroup", &debug_control_groups_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
