#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/text/edit/multiline_edit_box_widget.h"

namespace tsr {

void MultilineEditBoxWidgetClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Virtual Keyboard Title",
       .default_text = "",
       .editor_kind = "localeeditbox",
       .description = "Text used as title for virtual keyboard (on consoles)",
       .category = "Appearance",
       .index = &keyboard_title_index},
      {.type = VariableType::kString,
       .name = "Virtual Keyboard Desc",
       .default_text = "",
       .editor_kind = "localeeditbox",
       .description = "Text used as description for virtual keyboard (on consoles)",
       .category = "Appearance",
       .index = &keyboard_desc_index},
      {.type = VariableType::kInteger,
       .name = "Max Length",
       .default_text = "0",
       .editor_kind = "spinbox",
       .description = "Maximum number of characters. Leave 0 for unlimited",
       .category = "Appearance",
       .index = &max_length_index},
  };
  const bool own_declarations = parent == nullptr || parent->GetTypeKey() != GetTypeKey();
  RegisterConfigVariables<TextWidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
  if (!own_declarations) return;
  // An edit box takes the cursor, wraps its lines and shows its text as written.
  ChangeInheritedDefault(*this, FindVariable("Ignore Cursor"), "0");
  ChangeInheritedDefault(*this, FindVariable("Wrap"), "1");
  ChangeInheritedDefault(*this, FindVariable("No Localization"), "1");
}

Widget* MultilineEditBoxWidgetClass::CreateWidget() {
  auto* widget = new MultilineEditBoxWidget();
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
