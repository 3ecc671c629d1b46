/*
 * Turns a tooltip configuration container into a runtime tooltip by handing it to the virtual
 * CreateTooltip of the container's own class.
 */
#include "widgets/slots/widget_tooltip_class.h"

#include "reflection/containers/base_source.h"
#include "widgets/core/widget_tooltip.h"

namespace tsr {

WidgetTooltipClass::WidgetTooltipClass(const char* name, BaseClass* parent)
    : ConfigInterfaceClass(name, parent) {}

void WidgetTooltipClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterVariablesInheritOnly(registry, parent);
}

WidgetTooltip* CreateWidgetTooltip(BaseContainer* container) {
  auto* source = ItemCast<BaseSource>(container);
  if (source == nullptr) return nullptr;
  auto* tooltip_class = ItemCast<WidgetTooltipClass>(source->GetClass());
  if (tooltip_class == nullptr) return nullptr;
  // The base CreateTooltip returns null, so a result needs a class that overrides it, and callers
  // must expect null.
  return tooltip_class->CreateTooltip(source);
}

}  // namespace tsr
