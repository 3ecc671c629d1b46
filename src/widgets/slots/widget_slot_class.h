#pragma once
// The reflected classes of the slots: WidgetSlotClass is the root of every
// slot kind's class (the class the common "Slot" property of a widget names);
// AlignableSlotClass describes the slots that align a child inside its cell
// with padding.

#include <cstdint>

#include "reflection/classes/base_class.h"

namespace tsr {

class WidgetSlotClass : public BaseClass {
  TSR_TYPED_ITEM(WidgetSlotClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // No variables of its own: a parent's are taken over; without one only the
  // current category is closed.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

class AlignableSlotClass : public WidgetSlotClass {
  TSR_TYPED_ITEM(AlignableSlotClass, WidgetSlotClass);

 public:
  using WidgetSlotClass::WidgetSlotClass;

  // "HorizontalAlign", "VerticalAlign", "Padding", after WidgetSlotClass's
  // (or the parent's) variables.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Indices of the variables, set when they are declared; the slots read
  // their values by them.
  inline static uint32_t horizontal_align_index = BaseClass::kNotFound;
  inline static uint32_t vertical_align_index = BaseClass::kNotFound;
  inline static uint32_t padding_index = BaseClass::kNotFound;
};

}  // namespace tsr
