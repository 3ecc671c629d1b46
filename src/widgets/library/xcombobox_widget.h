#pragma once
// XComboBoxWidget: a choice control that shows one item of a list between two arrows. Only the
// item count and the shown item exist so far; the container tools set the index directly, without
// a change event.

#include <cstdint>

#include "system/core/base_item.h"

namespace tsr {

class XComboBoxWidget : public SharedItem {
  TSR_TYPED_ITEM(XComboBoxWidget, SharedItem);

 public:
  uint32_t item_count = 0;
  uint32_t current_item = 0;
};

}  // namespace tsr
