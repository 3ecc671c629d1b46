/*
 * Copies alignment and padding from a configuration container into a slot, using the variable
 * indices that AlignableSlotClass recorded when it declared them.
 */
#include "widgets/slots/alignable_slot.h"

#include "reflection/containers/base_container.h"
#include "widgets/slots/widget_slot_class.h"

namespace tsr {

void AlignableSlot::LoadFromSource(const BaseContainer* source) {
  // Those indices fit only this class's variables, so any other source leaves the slot unchanged.
  if (source == nullptr || ItemCast<AlignableSlotClass>(source->GetClass()) == nullptr) return;
  SetHorizontalAlign(source->GetInt(AlignableSlotClass::horizontal_align_index));
  SetVerticalAlign(source->GetInt(AlignableSlotClass::vertical_align_index));
  // A vector of 4 2 4 2 gives left 4, top 2, right 4, bottom 2.
  if (const Vector4* padding = source->GetVector4(AlignableSlotClass::padding_index)) {
    SetPadding(padding->x, padding->y, padding->z, padding->w);
  }
}

}  // namespace tsr
