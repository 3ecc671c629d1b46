#pragma once
// The slot classes of the library's containers. Each starts its declarations with the
// alignable slot's ("HorizontalAlign", "VerticalAlign", "Padding", through the inherited
// RegisterVariables); none adds its own yet.

#include "widgets/slots/widget_slot_class.h"

namespace tsr {

class ButtonWidgetSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(ButtonWidgetSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;
};

class OverlayWidgetSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(OverlayWidgetSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;
};

class GridWidgetSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(GridWidgetSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;
};

class LayoutSlotClass : public AlignableSlotClass {
  TSR_TYPED_ITEM(LayoutSlotClass, AlignableSlotClass);

 public:
  using AlignableSlotClass::AlignableSlotClass;
};

}  // namespace tsr
