#pragma once
// The descriptors of the list box bases: the states and image parts of list box styles and the
// properties every list box reads ("title visible", "colums", "lines", "highlight row",
// "FontProperties" and the "OnSliderChange" and "OnItemSelected" callbacks). Neither creates a
// widget; the concrete list boxes' descriptors derive from SimpleListboxWidgetClass.

#include <cstdint>

#include "widgets/library/lists/base_listbox_widget.h"
#include "widgets/ui/ui_widget_class.h"

namespace tsr {

class BaseListboxWidgetClass : public UIWidgetClass {
  TSR_TYPED_ITEM(BaseListboxWidgetClass, UIWidgetClass);

 public:
  // Registers the list box's state and image part names.
  BaseListboxWidgetClass(const char* name, BaseClass* parent);

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  const char* GetCategory() const override { return "Hidden"; }
  uint32_t GetWidgetTypeId() const override { return BaseListboxWidget::kClassHash; }
  const char* GetWidgetTypeName() const override { return "BaseListboxWidget"; }

  inline static uint32_t title_visible_index = BaseClass::kNotFound;
  inline static uint32_t columns_index = BaseClass::kNotFound;
  inline static uint32_t lines_index = BaseClass::kNotFound;
  inline static uint32_t highlight_row_index = BaseClass::kNotFound;
  inline static uint32_t font_properties_index = BaseClass::kNotFound;
  inline static uint32_t on_slider_change_index = BaseClass::kNotFound;
  inline static uint32_t on_item_selected_index = BaseClass::kNotFound;
};

class SimpleListboxWidgetClass : public BaseListboxWidgetClass {
  TSR_TYPED_ITEM(SimpleListboxWidgetClass, BaseListboxWidgetClass);

 public:
  using BaseListboxWidgetClass::BaseListboxWidgetClass;

  uint32_t GetWidgetTypeId() const override { return SimpleListboxWidget::kClassHash; }
  const char* GetWidgetTypeName() const override { return "SimpleListboxWidget"; }
};

}  // namespace tsr
