#pragma once
// The alignable slots of the library's containers: overlays place their children by alignment
// and padding. Each is an AlignableSlot with its own identity, sharing its loading and its
// size-to-content answer. (The button's slot lives beside the button.)

#include "widgets/slots/alignable_slot.h"

namespace tsr {

class OverlayWidgetSlot : public AlignableSlot {
  TSR_TYPED_ITEM(OverlayWidgetSlot, AlignableSlot);
};

}  // namespace tsr
