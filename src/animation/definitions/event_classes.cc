/*
 * Registers the variables of an animation event from one table of rows. Two rows need fields that
 * the row makers do not take, so they are built and completed first and then copied into the
 * table.
 */
#include "animation/definitions/event_classes.h"

#include "animation/definitions/definition_rows.h"

namespace tsr {

using anim_rows::Default;
using anim_rows::Row;

void AnimSrcEventClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  VariableRow condition =
      Row(VariableType::kString, "Condition", "editboxWithButton", &condition_index);
  // This must be set before kRows is built: the array holds a copy of the row, so a later change
  // to condition would not reach the registration.
  condition.range_text = "AnimExpr=int, PostEval=true";
  VariableRow once = Row(VariableType::kBoolean, "Once", "checkbox", &once_index);
  once.description =
      "When enabled, this events triggers only on first frame the condition is valid.\n"
      "Re-trigger is possible only after a frame the condition evaluates to false.";
  const VariableRow kRows[] = {
      Row(VariableType::kString, "Name", "editbox", &name_index),
      Row(VariableType::kString, "UserString", "editbox", &user_string_index),
      Default(VariableType::kInteger, "UserInt", "spinbox", "-1", &user_int_index),
      Default(VariableType::kBoolean, "InitOnly", "checkbox", "true", &init_only_index),
      Row(VariableType::kBoolean, "MainPathOnly", "checkbox", &main_path_only_index),
      condition,
      once,
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
