#include "widgets/library/checkbox_widget.h"

namespace tsr {

void CheckBoxWidget::SetChecked(bool checked) {
  const uint8_t state = checked ? 1 : 0;
  if (state == checked_) return;
  checked_ = state;
  ++change_events_;
  if (listener_) listener_(*this);
}

}  // namespace tsr
