#pragma once
// CheckBoxWidget: a box that is checked or not. Every change of the state raises the change event;
// until the widget event dispatch exists, the event is counted and handed to one optional
// listener.
//
//   box.SetChangeListener([](CheckBoxWidget& b) { Apply(b.IsChecked()); });
//   box.SetChecked(true);  // the listener runs once; a second SetChecked(true) raises nothing

#include <cstdint>
#include <functional>
#include <utility>

#include "system/core/base_item.h"

namespace tsr {

class CheckBoxWidget : public SharedItem {
  TSR_TYPED_ITEM(CheckBoxWidget, SharedItem);

 public:
  using ChangeListener = std::function<void(CheckBoxWidget&)>;

  bool IsChecked() const { return checked_ != 0; }
  // Stores the state and raises the change event, only when the state changes.
  void SetChecked(bool checked);

  void SetChangeListener(ChangeListener listener) { listener_ = std::move(listener); }
  // Change events raised so far.
  uint32_t GetChangeEventCount() const { return change_events_; }

 private:
  uint8_t checked_ = 0;
  uint32_t change_events_ = 0;
  ChangeListener listener_;
};

}  // namespace tsr
