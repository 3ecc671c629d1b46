#include "widgets/library/controls/control_class.h"

#include "widgets/library/layout/layout_slot_classes.h"

namespace tsr {

void TakeCursorByDefault(BaseClass& descriptor) {
  ChangeInheritedDefault(descriptor, descriptor.FindVariable("Ignore Cursor"), "0");
}

}  // namespace tsr
