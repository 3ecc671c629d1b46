/*
 * Describes the variables a multiline edit box adds to its text widget class: two on-screen
 * keyboard texts and a maximum length. Once they are registered, the defaults of two inherited
 * variables are changed for this class.
 */
#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/text/edit/multiline_edit_box_widget.h"

namespace tsr {

void MultilineEditBoxWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      VirtualKeyboardTitleRow(&keyboard_title_index),
      VirtualKeyboardDescRow(&keyboard_desc_index),
      {.type = VariableType::kInteger,
       .name = "Max Length",
       .default_text = "0",
       .editor_kind = "spinbox",
       .description = "Maximum number of characters. Leave 0 for unlimited",
       .category = "Appearance",
       .index = &max_length_index},
  };
  // Nothing may be looked up or changed after a failed registration, so the inherited defaults
  // then stay as they were.
  if (!RegisterControlVariables<TextWidgetClass>(*this, registry, parent, kRows, &FindObjectClass))
    return;
  // An edit box wraps its lines and shows its text as written.
  ChangeInheritedDefault(*this, FindVariable("Wrap"), "1");
  // Translation is off by default here, because what a user types must not be taken for a key.
  ChangeInheritedDefault(*this, FindVariable("No Localization"), "1");
}

}  // namespace tsr
