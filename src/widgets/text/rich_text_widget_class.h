#pragma once
// RichTextWidgetClass: the widget class of rich texts, the text widget's properties and the
// widget-wide image shadow ("Image Shadow").

#include <cstdint>

#include "widgets/text/rich_text_widget.h"
#include "widgets/text/text_widget_class.h"

namespace tsr {

class RichTextWidgetClass : public WidgetClassOf<RichTextWidget, TextWidgetClass> {
  TSR_TYPED_ITEM(RichTextWidgetClass, TextWidgetClass);

 public:
  using WidgetClassOf::WidgetClassOf;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t shadow_offset_index = BaseClass::kNotFound;
  inline static uint32_t shadow_size_index = BaseClass::kNotFound;
  inline static uint32_t shadow_color_index = BaseClass::kNotFound;
};

}  // namespace tsr
