#pragma once
// WidgetScriptClass: the script class of every widget kind ("Widget", "FrameWidget", ...). Its
// instances are the widgets themselves: the native part is the widget object, made and owned by
// the widget code. A script's `new` of such a class makes a plain script object with no widget
// behind it; every widget operation treats it as no widget.
//
//   Class* type = GetWidgetScriptClass();  // the "Widget" class of the live context, or null

#include <cstdint>

#include "script/types/native_script_class.h"

namespace tsr {

// The native part a `new` builds is a plain managed object; classes derived in script stay
// widget classes of the same native size and keep the flags they are made with.
class WidgetScriptClass : public NativeScriptClass<ManagedScriptInstance, "Widget",
                                                   WidgetScriptClass, DerivedFlags::kKept> {
 public:
  using NativeScriptClass::NativeScriptClass;
  ~WidgetScriptClass() override;

  // A script delete detaches the widget from its tree and drops the reference it held there.
  void DeleteInstance(Instance* instance) override;
  // The typed chain of a widget, whose objects the instances are.
  uint32_t GetNativeTypeKeys(uint32_t* keys) const override;
  // "%s<0x%016zX> { Name: '%s' }", or without the braces for an unnamed widget.
  int32_t FormatInstance(const Instance* instance, char* buffer, uint32_t capacity) const override;
};

// The script class of a widget kind as its registrator declares it: the context's class of that
// name, else a new widget class of `native_size` with `base` (null: none), registered in the
// context. Null when the context refuses it.
Class* DeclareWidgetKindClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                              Class* base = nullptr);

// The "Widget" class the registrator declared or found; null without one. New widgets take it.
Class* GetWidgetScriptClass();
void SetWidgetScriptClass(Class* type);

}  // namespace tsr
