#include "widgets/slots/widget_tooltip_class.h"

#include "reflection/base_source.h"

namespace tsr {

void WidgetTooltipClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  RegisterVariablesInheritOnly(registry, parent);
}

WidgetTooltip* CreateWidgetTooltip(BaseItem* item) {
  auto* source = ItemCast<BaseSource>(item);
  if (source == nullptr) return nullptr;
  auto* tooltip_class = ItemCast<WidgetTooltipClass>(source->GetClass());
  if (tooltip_class == nullptr) return nullptr;
  return tooltip_class->CreateTooltip(source);
}

}  // namespace tsr
