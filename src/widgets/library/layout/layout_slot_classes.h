#pragma once
// The slot classes of the library's containers. The alignable ones start with the alignable
// slot's declarations ("HorizontalAlign", "VerticalAlign", "Padding"); box layouts and grids
// then stretch their children by default.

#include <cstdint>

#include "widgets/slots/widget_slot_class.h"

namespace tsr {

class LayoutSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(LayoutSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;

  // "SizeMode" and "FillWeight"; the alignments default to Stretch.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t size_mode_index = BaseClass::kNotFound;
  inline static uint32_t fill_weight_index = BaseClass::kNotFound;
};

class GridWidgetSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(GridWidgetSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;

  // "Row", "Column", "RowSpan", "ColumnSpan"; the alignments default to Stretch.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t row_index = BaseClass::kNotFound;
  inline static uint32_t column_index = BaseClass::kNotFound;
  inline static uint32_t row_span_index = BaseClass::kNotFound;
  inline static uint32_t column_span_index = BaseClass::kNotFound;
};

// Only the alignable declarations, with their own defaults.
class OverlayWidgetSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(OverlayWidgetSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;
};

class UniformGridWidgetSlotClass : public WidgetSlotClass {
  TSR_TYPED_ITEM(UniformGridWidgetSlotClass, WidgetSlotClass);

 public:
  using WidgetSlotClass::WidgetSlotClass;

  // "HorizontalAlign", "VerticalAlign", "Row", "Column".
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t horizontal_align_index = BaseClass::kNotFound;
  inline static uint32_t vertical_align_index = BaseClass::kNotFound;
  inline static uint32_t row_index = BaseClass::kNotFound;
  inline static uint32_t column_index = BaseClass::kNotFound;
};

class WrapLayoutWidgetSlotClass : public WidgetSlotClass {
  TSR_TYPED_ITEM(WrapLayoutWidgetSlotClass, WidgetSlotClass);

 public:
  using WidgetSlotClass::WidgetSlotClass;

  // "Padding".
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t padding_index = BaseClass::kNotFound;
};

// Gives an inherited declaration a new default text and value.
void ChangeInheritedDefault(BaseClass& descriptor, uint32_t index, const char* default_text);

}  // namespace tsr
