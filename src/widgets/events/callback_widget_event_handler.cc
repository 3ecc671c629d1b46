/*
 * Hands each event to the callback table, keyed by its widget.
 */
#include "widgets/events/callback_widget_event_handler.h"

#include "widgets/core/widget.h"

namespace tsr {

bool CallbackWidgetEventHandler::OnEvent(WidgetEvent& event) {
  return table_.EmitFor(event.widget, &event);
}

}  // namespace tsr
