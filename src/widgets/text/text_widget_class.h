#pragma once
// TextWidgetClass: the widget class of text widgets, a styled class without the user-interface
// level (no "no focus", no state or part names). It adds "text" and "font size".

#include <cstdint>

#include "widgets/style/styled_widget_class.h"

namespace tsr {

class TextWidgetClass : public StyledWidgetClass {
  TSR_TYPED_ITEM(TextWidgetClass, StyledWidgetClass);

 public:
  using StyledWidgetClass::StyledWidgetClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Basic"; }
  uint32_t GetWidgetTypeId() const override;
  const char* GetWidgetTypeName() const override { return "TextWidget"; }
  Widget* CreateWidget() override;

  inline static uint32_t text_index = BaseClass::kNotFound;
  inline static uint32_t font_size_index = BaseClass::kNotFound;
};

}  // namespace tsr
