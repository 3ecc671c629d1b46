/*
 * Publishes the settings of a text widget as a static table of typed rows and makes the widgets
 * that go with them. Each row ties a name, a default and editor hints to one of the class's static
 * index variables, through which other code reads the value from a container. Registration
 * therefore has to run before those indices are of use. The new widget is linked to this class
 * before it is handed out, and it starts with its constructor's values, since nothing is read from
 * a container here.
 */
#include "widgets/text/text_widget_class.h"

#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"
#include "widgets/core/widget_flags.h"
#include "widgets/text/text_widget.h"

namespace tsr {

// The rows are static because they hold pointers to the option lists and index variables, so both
// must outlive the call. The default texts repeat the widget's own initial values, such as 24 for
// kDefaultFontSize and 2 for kDefaultLineSpacing; change both sides together.
void TextWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The stored integers are the widget flag bits themselves, with 0 for the side that needs no
  // flag. An empty entry closes the list, as the row is given no count.
  static const ParmEnumInteger kHorizontal[] = {
      {"Left", 0}, {"Right", WidgetFlags::RALIGN}, {"Center", WidgetFlags::CENTER}, {}};
  // "Center" here is VCENTER, not the CENTER of the horizontal list, so the two choices are
  // separate bits and can be combined freely.
  static const ParmEnumInteger kVertical[] = {{"Top", 0}, {"Center", WidgetFlags::VCENTER}, {}};
  // Both font sizes default to 24, so text does not shrink until the minimum is lowered: with 24
  // and 12, the layout may go down to 12.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "Rotation",
       .editor_kind = "editbox",
       .description = "Rotation in degrees",
       .category = "Transform",
       .index = &rotation_index},
      {.type = VariableType::kVector2,
       .name = "Pivot",
       .default_text = "0.5 0.5",
       .editor_kind = "editbox",
       .description = "Center of rotation",
       .category = "Transform",
       .index = &pivot_index},
      {.type = VariableType::kString,
       .name = "Text",
       .editor_kind = "editboxWithButton",
       .description = "Text widget",
       .category = "Appearance",
       .index = &text_index},
      {.type = VariableType::kInteger,
       .name = "Font Size",
       .default_text = "24",
       .editor_kind = "editbox",
       .range_text = "1 1000 1",
       .description = "Desired font size. Font will stay this size if possible.",
       .category = "Appearance",
       .index = &font_size_index},
      {.type = VariableType::kInteger,
       .name = "Min Font Size",
       .default_text = "24",
       .editor_kind = "editbox",
       .range_text = "1 1000 1",
       .description = "Font will not scale under this size.",
       .category = "Appearance",
       .index = &min_font_size_index},
      {.type = VariableType::kInteger,
       .name = "Horizontal Alignment",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Text horizontal alignment",
       .options = kHorizontal,
       .category = "Appearance",
       .index = &halign_index},
      {.type = VariableType::kInteger,
       .name = "Vertical Alignment",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Text vertical alignment",
       .options = kVertical,
       .category = "Appearance",
       .index = &valign_index},
      {.type = VariableType::kBoolean,
       .name = "Wrap",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Should automatically wrap on horizontal overflow?",
       .category = "Appearance",
       .index = &wrap_index},
      {.type = VariableType::kBoolean,
       .name = "No Localization",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Text will not be parsed for string IDs",
       .category = "Appearance",
       .index = &no_localization_index},
      {.type = VariableType::kObject,
       .name = "FontProperties",
       .editor_kind = "object",
       .object_class = "FontProperties",
       .category = "Appearance",
       .index = &font_properties_index},
      {.type = VariableType::kVector2,
       .name = "Offset",
       .default_text = "0 0",
       .editor_kind = "editbox",
       .description = "Text offset. For right align X offsets counts from the right.",
       .category = "Appearance",
       .index = &offset_index},
      {.type = VariableType::kScalar,
       .name = "Line Spacing",
       .default_text = "2",
       .editor_kind = "editbox",
       .description = "Line spacing",
       .category = "Appearance",
       .index = &line_spacing_index},
  };
  // The variables of StyledWidgetClass or of the given parent come ahead of these rows, so a row's
  // position in the table is not its index; read through the index variables.
  RegisterConfigVariables<StyledWidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

uint32_t TextWidgetClass::GetWidgetTypeId() const {
  return TextWidget::kClassHash;
}

// Returns a plain pointer to a new widget, which the caller takes over.
Widget* TextWidgetClass::CreateWidget() {
  auto* widget = new TextWidget();
  // Must precede any use of the widget that looks up its class.
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
