#pragma once
// CallbackWidgetEventHandler: the handler that calls the script callbacks a widget's layout or
// scripts registered per event type. A widget gets one on first need (GetCallbackTable(true));
// detaching it ends its life.

#include <cstdint>

#include "script/callbacks/callback_table.h"
#include "system/core/base_item.h"
#include "widgets/events/widget_event_handler.h"

namespace tsr {

class CallbackWidgetEventHandler final : public WidgetEventHandler, public BaseItem {
  TSR_TYPED_ITEM(CallbackWidgetEventHandler, BaseItem);

 public:
  // The callbacks under the event's type id, with the event's widget as the instance, until one
  // handles it.
  bool OnEvent(WidgetEvent& event) override;
  // Detached from its widget: the handler and its callbacks go.
  void HandlerDeattached(Widget* widget) override { delete this; }
  bool IsA(uint64_t class_hash) override {
    return static_cast<const CallbackWidgetEventHandler*>(this)->IsA(class_hash);
  }

  CallbackTable& GetTable() { return table_; }

 private:
  CallbackTable table_;
};

}  // namespace tsr
