/*
 * Registers the variables of frames and builds the source container from which a new child's slot
 * takes its settings. The member function only forwards to the free function, so widget kinds
 * outside this class can place children the same way. That function first creates a container and
 * then shifts the box described in it to the requested position.
 */
#include "widgets/frame/frame_widget_class.h"

#include "reflection/containers/base_container.h"
#include "widgets/frame/frame_widget.h"
#include "widgets/frame/frame_widget_slot.h"
#include "widgets/frame/frame_widget_slot_class.h"
#include "widgets/slots/slot_source.h"

namespace tsr {

void FrameWidgetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  if (parent != nullptr) {
    InheritVariables(parent);
    return;
  }
  WidgetClass::RegisterVariables(registry, nullptr);
}

uint32_t FrameWidgetClass::GetSlotTypeId() const {
  return FrameWidgetSlot::kClassHash;
}

void FrameWidgetClass::CreateSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateFrameSlotSource(out, position);
}

void CreateFrameSlotSource(RefPtr<BaseContainer>& out, const Vector2* position) {
  CreateSlotSourceOfClass<FrameWidgetSlotClass>(out);
  if (out.Get() == nullptr || position == nullptr) return;
  // The defaults already put the box at (0, 0), so nothing has to be written.
  if (position->x == 0.0f && position->y == 0.0f) return;
  // Moves the default 100 x 30 box so that it starts at the position.
  using Class = FrameWidgetSlotClass;
  BaseContainer* source = out.Get();
  // Right and bottom hold -(left + width) and -(top + height), so subtracting the position keeps
  // the size. For a position of (20, 10), right goes from -100 to -120 and bottom from -30 to -40.
  const float right = source->GetFloat(Class::offset_right_index);
  const float bottom = source->GetFloat(Class::offset_bottom_index);
  *source->GetWritableValue<VariableType::kScalar>(Class::position_x_index) = position->x;
  *source->GetWritableValue<VariableType::kScalar>(Class::offset_left_index) = position->x;
  *source->GetWritableValue<VariableType::kScalar>(Class::position_y_index) = position->y;
  *source->GetWritableValue<VariableType::kScalar>(Class::offset_top_index) = position->y;
  *source->GetWritableValue<VariableType::kScalar>(Class::offset_right_index) = right - position->x;
  *source->GetWritableValue<VariableType::kScalar>(Class::offset_bottom_index) =
      bottom - position->y;
}

}  // namespace tsr
