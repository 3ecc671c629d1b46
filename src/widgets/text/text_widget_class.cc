#include "widgets/text/text_widget_class.h"

#include "config/support/config_variable_table.h"
#include "reflection/variable_type.h"
#include "widgets/text/text_widget.h"

namespace tsr {

void TextWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "text",
       .default_text = "",
       .editor_kind = "editbox",
       .description = "Text, translated unless NO_LOCALIZATION is set",
       .category = "Text",
       .index = &text_index},
      {.type = VariableType::kInteger,
       .name = "font size",
       .default_text = "20",
       .editor_kind = "editbox",
       .description = "Font size in reference units",
       .category = "Text",
       .index = &font_size_index},
  };
  RegisterConfigVariables<StyledWidgetClass>(*this, registry, parent, kRows, &FindObjectClass);
}

uint32_t TextWidgetClass::GetWidgetTypeId() const {
  return TextWidget::kClassHash;
}

Widget* TextWidgetClass::CreateWidget() {
  auto* widget = new TextWidget();
  widget->SetWidgetClass(this);
  return widget;
}

}  // namespace tsr
