/*
 * Shared pieces for control classes: a ready-made row for change callbacks, storing its index
 * where the caller points, and a changed inherited default that turns "Ignore Cursor" off.
 */
#include "widgets/library/controls/control_class.h"

#include "reflection/variables/variable_type.h"
#include "widgets/library/layout/layout_slot_classes.h"

namespace tsr {

ConfigVariable OnChangeRow(uint32_t* index) {
  return {.type = VariableType::kObjectArray,
          .name = "OnChange",
          .editor_kind = "callback",
          .object_class = "Callback",
          .category = "Events",
          .index = index};
}

void TakeCursorByDefault(BaseClass& descriptor) {
  ChangeInheritedDefault(descriptor, descriptor.FindVariable("Ignore Cursor"), "0");
}

}  // namespace tsr
