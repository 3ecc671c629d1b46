#pragma once
// WidgetComponentClass: the class of the entries a layout lists under a widget's "components";
// each entry makes one runtime component (the scripted component class makes a script object).

#include <cstdint>

#include "reflection/classes/base_class.h"

namespace tsr {

class BaseContainer;
class WidgetEventHandler;

class WidgetComponentClass : public BaseClass {
  TSR_TYPED_ITEM(WidgetComponentClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // "Enabled" after the inherited variables.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // The runtime component of an entry (an event handler of the widget); none here.
  virtual WidgetEventHandler* CreateComponent(BaseContainer* entry) { return nullptr; }

  inline static uint32_t enabled_index = 0;
};

}  // namespace tsr
