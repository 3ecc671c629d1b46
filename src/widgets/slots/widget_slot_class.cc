/*
 * Declares the configurable variables of the slot classes; the index of each alignment variable
 * lands in a static member, through which AlignableSlot later reads its values.
 */
#include "widgets/slots/widget_slot_class.h"

#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_type.h"

namespace tsr {

void WidgetSlotClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterVariablesInheritOnly(registry, parent);
}

void AlignableSlotClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The alignment defaults of 1 equal the initial members of AlignableSlot, so a slot that was
  // never loaded aligns like one loaded from an untouched container; change both together.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "HorizontalAlign",
       .default_text = "1",
       .editor_kind = "alignment",
       .range_text = "horizontal",
       .index = &horizontal_align_index},
      {.type = VariableType::kInteger,
       .name = "VerticalAlign",
       .default_text = "1",
       .editor_kind = "alignment",
       .range_text = "vertical",
       .index = &vertical_align_index},
      {.type = VariableType::kVector4,
       .name = "Padding",
       .default_text = "0 0 0 0",
       .editor_kind = "widgetOffset",
       .index = &padding_index},
  };
  RegisterConfigVariables<WidgetSlotClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
