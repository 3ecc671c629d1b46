#pragma once
// The default slot container of a new child, as the widget classes make it
// in CreateSlotSource: a container of the kind's slot class, found by name
// among the widget manager's classes.
//
//   CreateSlotSourceOfClass<AlignableSlotClass>(out);

#include <string>
#include <string_view>

#include "reflection/containers/base_container.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {

// The slot class's registered name: its descriptor class name without
// "Class" ("FrameWidgetSlotClass" gives "FrameWidgetSlot"). `out` stays
// empty without a widget manager or when it knows no such slot class.
template <class SlotClass>
void CreateSlotSourceOfClass(RefPtr<BaseContainer>& out) {
  constexpr std::string_view kDescriptorName = SlotClass::kClassName;
  static_assert(kDescriptorName.ends_with("Class"));
  const std::string name(kDescriptorName.substr(0, kDescriptorName.size() - 5));
  WidgetManager* manager = GetWidgetManager();
  if (manager == nullptr) return;
  auto* slot_class = ItemCast<SlotClass>(manager->GetWidgetClasses()->FindBaseClass(name.c_str()));
  if (slot_class == nullptr) return;
  out = slot_class->CreateContainer(slot_class->NewObjectName());
}

}  // namespace tsr
