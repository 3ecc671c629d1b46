#pragma once
// SliderWidget: a control that picks a number between a minimum and a maximum in steps. Only its
// value fields exist so far; the container tools write them directly, without a change event.

#include "system/core/base_item.h"

namespace tsr {

class SliderWidget : public SharedItem {
  TSR_TYPED_ITEM(SliderWidget, SharedItem);

 public:
  float minimum = 0.0f;
  float maximum = 100.0f;
  float current = 0.0f;
  float step = 1.0f;
};

}  // namespace tsr
