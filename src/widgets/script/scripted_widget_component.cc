/*
 * Turns a script class into a source of widget components. One rule decides how: a class
 * constructible without arguments counts as concrete and has its constructor run, and any other
 * reads as abstract. Creation goes through the script instance machinery and ends in the handler
 * part of the new object.
 */
#include "widgets/script/scripted_widget_component.h"

#include "script/types/funct.h"
#include "script/values/value_rules.h"
#include "system/log/log.h"

namespace tsr {

ScriptedWidgetComponentClass::ScriptedWidgetComponentClass(ScriptContext* context,
                                                           const char* class_name,
                                                           uint32_t native_size, Class* base)
    : WidgetComponentClass(class_name, nullptr),
      ScriptedWidgetEventHandlerClass(context, class_name, native_size, base) {}

bool ScriptedWidgetComponentClass::HasArgumentLessConstruction() const {
  // constructorIndex is one-based: 0 means no constructor, and 1 names functions[0]. An index past
  // the list is treated like 0.
  if (constructorIndex == 0 || constructorIndex > functions.Count()) return true;
  const Funct* constructor = functions[constructorIndex - 1u];
  return constructor == nullptr || constructor->paramCount == 0;
}

bool ScriptedWidgetComponentClass::IsAbstract() const {
  return !HasArgumentLessConstruction();
}

WidgetEventHandler* ScriptedWidgetComponentClass::CreateComponent(BaseContainer* entry) {
  const bool constructible = HasArgumentLessConstruction();
  Class* script_class = this;
  Instance* instance = CreateInstance(context, script_class, constructible, entry);
  // Only reported: the object made above is still returned.
  if (!constructible) {
    LogPrintf(ERROR, GUI, "WidgetComponent '%s' has no suitable constructor (arg-less) to call",
              Class::name);
  }
  return ScriptedWidgetEventHandler::FromInstance(instance);
}

Class* ScriptedWidgetComponentClass::CreateTemplatedClass(ScriptContext* owner,
                                                          const char* class_name, uint32_t flags) {
  return MakeDerived<ScriptedWidgetComponentClass>(owner, class_name, flags);
}

}  // namespace tsr
