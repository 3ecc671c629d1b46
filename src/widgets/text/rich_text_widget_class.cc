/*
 * Publishes the three image shadow settings of rich texts as config variables. One table gives the
 * type, default text, editor details and index address for each, and a single call hands it over
 * on top of the text widget class.
 */
#include "widgets/text/rich_text_widget_class.h"

#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"
#include "widgets/text/rich_text_widget.h"

namespace tsr {

void RichTextWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Built on the first call and kept: the rows refer to static index members, so nothing here
  // depends on `registry` or `parent`.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector2,
       .name = "Shadow Offset",
       .default_text = "0 0",
       .editor_kind = "editbox",
       .description = "Offset of the shadow, set to 0, 0 to have no shadow",
       .category = "Image Shadow",
       .index = &shadow_offset_index,
       .category_sort_order = -49},
      {.type = VariableType::kInteger,
       .name = "Shadow Size Increase",
       .default_text = "0",
       .editor_kind = "spinbox",
       .description = "How much larger should the shadow be compared to the original image",
       .category = "Image Shadow",
       .index = &shadow_size_index,
       .category_sort_order = -49},
      {.type = VariableType::kColor,
       .name = "Shadow Color",
       .default_text = "0 0 0 1",
       .editor_kind = "colorPicker",
       .description = "Color and alpha of the shadow",
       .category = "Image Shadow",
       .index = &shadow_color_index,
       .category_sort_order = -49},
  };
  // The rows carry index addresses, so the members must stay static; they read kNotFound until
  // something is stored in them.
  RegisterConfigVariables<TextWidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
