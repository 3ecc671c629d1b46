/*
 * Describes the edit box's class to the reflection system: the constructor hands over the state
 * and image part names, and RegisterVariables lists the box's properties as table rows. A row ties
 * a variable's name, type and editor settings to the address of a static index field in
 * EditBoxWidgetClass. Those fields start as kNotFound, so code that reads values through them
 * depends on the registration having run first.
 */
#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"
#include "widgets/text/edit/edit_box_widget.h"

namespace tsr {

EditBoxWidgetClass::EditBoxWidgetClass(const char* name, BaseClass* parent)
    : WidgetClassOf(name, parent) {
  // The names stand in the order of the State enum (Normal 0, Focus 1, Disabled 2), so a state's
  // value is also the position of its name. A new state has to take the same place in both.
  RegisterStateNames(EditBoxWidget::kStateNames);
  RegisterImagePartNames(EditBoxWidget::kPartNames);
}

void EditBoxWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The integers are the values of HorizontalAlign, so the row's default "1" means left. An empty
  // entry closes the list.
  static const ParmEnumInteger kHorizontal[] = {{"Left", 1}, {"Right", 2}, {"Center", 0}, {}};
  // Top and Bottom are 3 and 4 as in VerticalAlign, not 1 and 2; Center is kAlignMiddle, the
  // default "0".
  static const ParmEnumInteger kVertical[] = {{"Top", 3}, {"Bottom", 4}, {"Center", 0}, {}};
  // Static, so the table is built once and outlives the call; the index pointers lead to static
  // fields and stay valid as long.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "text",
       .default_text = "",
       .editor_kind = "localeeditbox",
       .description = "Text",
       .category = "Appearance",
       .index = &text_index},
      {.type = VariableType::kInteger,
       .name = "Font Size",
       .default_text = "24",
       .editor_kind = "editbox",
       .range_text = "1 1000 1",
       .category = "Appearance",
       .index = &font_size_index},
      {.type = VariableType::kBoolean,
       .name = "limit visible",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Limit writing text only to visible area",
       .category = "Appearance",
       .index = &limit_visible_index},
      {.type = VariableType::kBoolean,
       .name = "Use placeholder text",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Show text (label) instead of empty string?",
       .category = "Appearance",
       .index = &use_placeholder_index},
      {.type = VariableType::kColor,
       .name = "Placeholder color",
       .default_text = "0.784 0.784 0.784 1",
       .editor_kind = "colorPicker",
       .description = "Placeholder text color",
       .category = "Appearance",
       .index = &placeholder_color_index},
      {.type = VariableType::kString,
       .name = "Placeholder text",
       .default_text = "",
       .editor_kind = "localeeditbox",
       .description = "Placeholder/label to show before writing",
       .category = "Appearance",
       .index = &placeholder_text_index},
      {.type = VariableType::kString,
       .name = "Obfuscation character",
       .default_text = "",
       .editor_kind = "editbox",
       .description = "Character to display instead of every character the user inputs. For "
                      "passwords and such.",
       .category = "Appearance",
       .index = &obfuscation_index},
      {.type = VariableType::kInteger,
       .name = "Horizontal alignment",
       .default_text = "1",
       .editor_kind = "combobox",
       .description = "Text horizontal alignment",
       .options = kHorizontal,
       .category = "Appearance",
       .index = &horizontal_align_index},
      {.type = VariableType::kInteger,
       .name = "Vertical alignment",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Text vertical alignment",
       .options = kVertical,
       .category = "Appearance",
       .index = &vertical_align_index},
      {.type = VariableType::kObject,
       .name = "FontProperties",
       .editor_kind = "object",
       .object_class = "FontProperties",
       .category = "Appearance",
       .index = &font_properties_index},
      VirtualKeyboardTitleRow(&keyboard_title_index),
      VirtualKeyboardDescRow(&keyboard_desc_index),
      OnChangeRow(&on_change_index),
  };
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
