#pragma once
// WidgetTooltip: the runtime tooltip object a widget holds (made from the widget's "Tooltip"
// configuration by the configuration's tooltip class, CreateWidgetTooltip). The widget owns it
// and gives it back through Release.

#include "system/core/base_item.h"

namespace tsr {

class Widget;

class WidgetTooltip {
 public:
  virtual ~WidgetTooltip() = default;
  // Ends the tooltip's life; the base deletes it.
  virtual void Release() { delete this; }
  // Shows the tooltip for `widget`; the argument comes unchanged from the request.
  virtual void Show(Widget* widget, void* argument) {}
  virtual void Hide() {}
};

}  // namespace tsr
