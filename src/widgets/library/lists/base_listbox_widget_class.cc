/*
 * Declares the names that list box styles and layouts can use. State and image part names are
 * registered at construction, the properties when RegisterVariables is called. Each property row
 * points to a static index field, and the widget's LoadFromSource later reads its values through
 * those fields.
 */
#include "widgets/library/lists/base_listbox_widget_class.h"

#include "config/support/config_variable_table.h"
#include "widgets/library/controls/control_class.h"
#include "widgets/library/layout/layout_slot_classes.h"

namespace tsr {

BaseListboxWidgetClass::BaseListboxWidgetClass(const char* name, BaseClass* parent)
    : UIWidgetClass(name, parent) {
  // A name's place in these arrays is its number in the widget's State and Part enums: "LeftTop"
  // is entry 9, as kLeftTop is 9. Names without an enumerator, such as "TopSeparator" at 10, still
  // hold their place, so an insertion has to be made in both.
  RegisterStateNames(BaseListboxWidget::kStateNames);
  RegisterImagePartNames(BaseListboxWidget::kPartNames);
}

void BaseListboxWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Static, as are the index fields its rows point to. "highlight row" defaults to 0 although the
  // widget's field starts as true; loading overwrites the field.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "title visible",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Title visibility",
       .category = "Listbox",
       .index = &title_visible_index},
      {.type = VariableType::kString,
       .name = "colums",
       .editor_kind = "editbox",
       .description = "Column titles and widths, delimited by ';' (example: "
                      "Title1;100;Title2;200)",
       .category = "Listbox",
       .index = &columns_index},
      {.type = VariableType::kInteger,
       .name = "lines",
       .default_text = "5",
       .editor_kind = "spinbox",
       .description = "Line count",
       .category = "Listbox",
       .index = &lines_index},
      {.type = VariableType::kBoolean,
       .name = "highlight row",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Highlight full row",
       .category = "Listbox",
       .index = &highlight_row_index},
      {.type = VariableType::kObject,
       .name = "FontProperties",
       .editor_kind = "object",
       .object_class = "FontProperties",
       .category = "Listbox",
       .index = &font_properties_index},
      {.type = VariableType::kObjectArray,
       .name = "OnSliderChange",
       .editor_kind = "callback",
       .object_class = "Callback",
       .category = "Events",
       .index = &on_slider_change_index},
      {.type = VariableType::kObjectArray,
       .name = "OnItemSelected",
       .editor_kind = "callback",
       .object_class = "Callback",
       .category = "Events",
       .index = &on_item_selected_index},
  };
  RegisterControlVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
