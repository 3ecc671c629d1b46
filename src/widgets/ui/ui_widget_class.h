#pragma once
// UIWidgetClass: the class level of the styled controls (buttons, check boxes, lists, edit
// boxes ...). It adds the "no focus" property, and each kind fills in the names of its visual
// states and image parts when its class is made:
//
//   static const char* const kStates[] = {"Normal", "Pushed", "Highlight", nullptr};
//   RegisterStateNames(kStates);  // "Normal" 0, "Pushed" 1, "Highlight" 2

#include "widgets/style/styled_widget_class.h"

namespace tsr {

class UIWidgetClass : public StyledWidgetClass {
  TSR_TYPED_ITEM(UIWidgetClass, StyledWidgetClass);

 public:
  using StyledWidgetClass::StyledWidgetClass;

  // The styled level's properties, then "no focus" (category "Widget"). With a parent: its
  // variables, and nothing more when it is a descriptor of this same class.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Null-ended lists; each text gets its position in the list, a repeated text its first one.
  void RegisterStateNames(const char* const* names) { RegisterNames(state_names_, names); }
  void RegisterImagePartNames(const char* const* names) { RegisterNames(part_names_, names); }

  inline static uint32_t no_focus_index = 0;
};

}  // namespace tsr
