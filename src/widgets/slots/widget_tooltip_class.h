#pragma once
// WidgetTooltipClass: the class of tooltip configurations. A widget's
// "Tooltip" object is a container of such a class, from which the widget's
// runtime tooltip is made; the kinds (the text tooltip) derive from it and
// make their own tooltips and the widgets that show them.

#include "script/binder/script_bound_class.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class BaseContainer;
class Widget;
class WidgetManager;
class WidgetTooltip;

class WidgetTooltipClass : public ScriptAndConfig::ConfigInterfaceClass {
  TSR_TYPED_ITEM(WidgetTooltipClass, ScriptAndConfig::ConfigInterfaceClass);

 public:
  // Installs CreateWidgetTooltip as the maker that widgets use while they
  // load: tooltips can be configured once their class exists.
  WidgetTooltipClass(const char* name, BaseClass* parent);

  // No variables of its own: a parent's are taken over; without one only the
  // current category is closed.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // Only the kinds make tooltips.
  bool IsAbstract() const override { return true; }

  // The runtime tooltip made from a configuration container; none here.
  virtual WidgetTooltip* CreateTooltip(BaseContainer* container) { return nullptr; }
  // The widget that shows the tooltip; none here.
  virtual Widget* CreateTooltipWidget(WidgetManager* manager) { return nullptr; }
  // The class's name, as a new string.
  virtual DynStringBase GetTypeName() const { return DynStringBase(GetClassName().c_str()); }
};

// The tooltip made by the class of `container`, when it is a BaseSource of a
// WidgetTooltipClass; null for anything else.
WidgetTooltip* CreateWidgetTooltip(BaseContainer* container);

}  // namespace tsr
