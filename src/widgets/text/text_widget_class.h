#pragma once
// TextWidgetClass: the widget class of text widgets, a styled class without the user-interface
// level (no "no focus", no state or part names). It adds the text, its font sizes, alignment,
// wrapping, font properties, offset, line spacing, rotation and pivot.

#include <cstdint>

#include "widgets/style/styled_widget_class.h"
#include "widgets/text/text_widget.h"

namespace tsr {

class TextWidgetClass : public WidgetClassOf<TextWidget, StyledWidgetClass> {
  TSR_TYPED_ITEM(TextWidgetClass, StyledWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }

  inline static uint32_t rotation_index = BaseClass::kNotFound;
  inline static uint32_t pivot_index = BaseClass::kNotFound;
  inline static uint32_t text_index = BaseClass::kNotFound;
  inline static uint32_t font_size_index = BaseClass::kNotFound;
  inline static uint32_t min_font_size_index = BaseClass::kNotFound;
  inline static uint32_t halign_index = BaseClass::kNotFound;
  inline static uint32_t valign_index = BaseClass::kNotFound;
  inline static uint32_t wrap_index = BaseClass::kNotFound;
  inline static uint32_t no_localization_index = BaseClass::kNotFound;
  inline static uint32_t font_properties_index = BaseClass::kNotFound;
  inline static uint32_t offset_index = BaseClass::kNotFound;
  inline static uint32_t line_spacing_index = BaseClass::kNotFound;
};

}  // namespace tsr
