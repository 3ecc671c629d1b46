#pragma once
// RichTextWidgetClass: the widget class of rich texts, the text widget's properties and the
// widget-wide image shadow ("Image Shadow").

#include <cstdint>

#include "widgets/text/text_widget_class.h"

namespace tsr {

class RichTextWidgetClass : public TextWidgetClass {
  TSR_TYPED_ITEM(RichTextWidgetClass, TextWidgetClass);

 public:
  using TextWidgetClass::TextWidgetClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  uint32_t GetWidgetTypeId() const override;
  const char* GetWidgetTypeName() const override { return "RichTextWidget"; }
  Widget* CreateWidget() override;

  inline static uint32_t shadow_offset_index = BaseClass::kNotFound;
  inline static uint32_t shadow_size_index = BaseClass::kNotFound;
  inline static uint32_t shadow_color_index = BaseClass::kNotFound;
};

}  // namespace tsr
