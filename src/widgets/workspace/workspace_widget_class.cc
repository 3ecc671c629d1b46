/*
 * Hands a class with a parent that parent's variables, registers the render-target ones only
 * without a parent, and reports the frame slot's hash as its slot type.
 */
#include "widgets/workspace/workspace_widget_class.h"

#include "widgets/frame/frame_widget_slot.h"
#include "widgets/workspace/workspace_widget.h"

namespace tsr {

void WorkspaceWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    InheritVariables(parent);
    return;
  }
  RTTextureWidgetClass::RegisterVariables(registry, nullptr);
}

uint32_t WorkspaceWidgetClass::GetSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

}  // namespace tsr
