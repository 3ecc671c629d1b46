#pragma once
// A script module with the widget registrators declared in it, for the widget script tests:
// "Widget" with its natives, "ScriptedWidgetEventHandler" with the event methods declared the
// way the scripts declare them (int results, no bodies), "ScriptedWidgetComponent", and the
// script API's "Color" declared and linked as a script declaration makes it. Helpers give script
// classes bodies made with the assembler; support/native_call.h calls the natives.

#include <gtest/gtest.h>

#include <cstdint>

#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "scriptapi/color/color_api.h"
#include "support/script/script_assembler.h"
#include "support/script/script_module.h"
#include "widgets/core/widget.h"
#include "widgets/manager/widget_manager.h"
#include "widgets/script/scripted_widget_event_handler.h"
#include "widgets/script/widget_script_class.h"
#include "widgets/script/widget_script_registrators.h"

namespace tsr::test {

class WidgetScriptTest : public ::testing::Test {
 protected:
  WidgetScriptTest() {
    ScriptRegistratorArgs args{nullptr, m_.module(), kScriptRegistratorBind};
    WidgetRegistrator.Declare(args);
    ScriptedWidgetEventHandlerClassRegistrator.Declare(args);
    ScriptedWidgetComponentClassRegistrator.Declare(args);
    API::ColorClassRegistrator.Declare(args);
    widget_class_ = m_.module()->FindClass("Widget");
    handler_class_ = m_.module()->FindClass("ScriptedWidgetEventHandler");
    component_class_ = m_.module()->FindClass("ScriptedWidgetComponent");
    color_class_ = m_.module()->FindClass("Color");
    if (color_class_ != nullptr)
      color_class_->typeFlags &= ~TYPE_NATIVE;  // as a script declares it
    API::ColorClassRegistrator.Link(args);
  }

  // A colour of the module's "Color" class the returned holder keeps alive.
  RefPtr<ManagedInstance> NewColor(float r, float g, float b, float a) {
    float rgba[4] = {r, g, b, a};
    return MakeInstanceRef(CreateInstance(m_.module(), color_class_, false, rgba));
  }

  ScriptContext* vm() { return m_.root(); }

  // Declares the event methods on the handler class: `params` ints each (widgets are passed as
  // objects but an int parameter of the same slot is enough for these tests).
  void DeclareHandlerMethods() {
    for (const char* name : ScriptedWidgetEventHandler::kMethodNames) {
      Funct* method = m_.AddMethod(handler_class_, name, FUNC_SCRIPT);
      m_.SetResult(method, vm()->intType);
      m_.AddParam(method, widget_class_, 0, "w");
      for (int i = 0; i < 3; ++i) m_.AddParam(method, vm()->intType, 0, "v");
    }
  }

  // A script class derived from `base`, as the compiler makes it.
  Class* Derive(Class* base, const char* name) {
    Class* derived = base->CreateTemplatedClass(m_.module(), name, 0);
    m_.module()->AddType(derived, 0);
    return derived;
  }

  // Gives `type` its own body for the inherited method: `++*counter` when a counter is given,
  // then `return answer`.
  void Override(Class* type, const char* name, int32_t answer, Variable* counter = nullptr) {
    OverrideWith(type, name, [&](ScriptAssembler& a, Funct* body) {
      if (counter != nullptr) a.One(OP_INC, a.Record(counter));
      a.LoadImm(a.Record(body->result), static_cast<uint32_t>(answer));
    });
  }
  // The same with the code `write` puts before the return; the result is an int.
  template <typename Write>
  void OverrideWith(Class* type, const char* name, Write write) {
    const int32_t index = type->FindFunctionIndex(name);
    ASSERT_GE(index, 0) << name;
    Funct* inherited = type->functions[static_cast<uint32_t>(index)];
    Funct* body = m_.module()->NewFunct(FUNC_SCRIPT | FUNC_METHOD, name);
    for (uint32_t i = 0; i < inherited->paramCount; ++i) {
      m_.AddParam(body, inherited->variables[i]->GetType(), 0, "p");
    }
    m_.SetResult(body, vm()->intType);
    ScriptAssembler a(m_.module());
    write(a, body);
    a.Return();
    a.Finish(body);
    type->functions[static_cast<uint32_t>(index)] = body;
  }

  Variable* Counter(const char* name) {
    return m_.module()->NewVariable(vm()->intType, 0, 1, true, name);
  }

  ScriptModule m_;
  WidgetManager manager_;
  Class* widget_class_ = nullptr;
  Class* handler_class_ = nullptr;
  Class* component_class_ = nullptr;
  Class* color_class_ = nullptr;
};

}  // namespace tsr::test
