#pragma once
// ButtonWidgetSlot: the slot of a button's child (its caption), an AlignableSlot of its own
// identity: the button places the child by its alignment and padding. Its class declares only
// the alignable slot's properties.

#include "widgets/slots/alignable_slot.h"
#include "widgets/slots/widget_slot_class.h"

namespace tsr {

class ButtonWidgetSlot : public AlignableSlot {
  TSR_TYPED_ITEM(ButtonWidgetSlot, AlignableSlot);
};

class ButtonWidgetSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(ButtonWidgetSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;
};

}  // namespace tsr
