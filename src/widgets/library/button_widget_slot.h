#pragma once
// ButtonWidgetSlot: the slot of a button's child (its caption), an AlignableSlot of its own
// identity: the button places the child by its alignment and padding.

#include "widgets/slots/alignable_slot.h"

namespace tsr {

class ButtonWidgetSlot : public AlignableSlot {
  TSR_TYPED_ITEM(ButtonWidgetSlot, AlignableSlot);
};

}  // namespace tsr
