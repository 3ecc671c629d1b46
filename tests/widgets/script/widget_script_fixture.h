#pragma once
// A script module with the widget registrators declared in it, for the widget script tests:
// "Widget" with its natives, "ScriptedWidgetEventHandler" with the event methods declared the
// way the scripts declare them (int results, no bodies), "ScriptedWidgetComponent", and the
// script API's "Color" declared and linked as a script declaration makes it. Helpers call the
// natives as a script call reaches them and give script classes bodies made with the assembler.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "script/context/script_context.h"
#include "script/interpreter/bytecode.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/registration/script_registrator.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "scriptapi/color/color_api.h"
#include "support/script_assembler.h"
#include "support/script_module.h"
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
    const int32_t index = type->FindFunctionIndex(name);
    ASSERT_GE(index, 0) << name;
    Funct* inherited = type->functions[static_cast<uint32_t>(index)];
    Funct* body = m_.module()->NewFunct(FUNC_SCRIPT | FUNC_METHOD, name);
    for (uint32_t i = 0; i < inherited->paramCount; ++i) {
      m_.AddParam(body, inherited->variables[i]->GetType(), 0, "p");
    }
    m_.SetResult(body, vm()->intType);
    ScriptAssembler a(m_.module());
    if (counter != nullptr) a.One(OP_INC, a.Record(counter));
    a.LoadImm(a.Record(body->result), static_cast<uint32_t>(answer));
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

// One call of a "Widget" native as a script call reaches it: the entry bound to the class under
// `name`, parameter variables as the argument cells and a result of its own.
class WidgetNativeCall {
 public:
  WidgetNativeCall(ScriptModule& m, Class* widget_class, const char* name, VarType* result_type)
      : m_(m) {
    const int32_t index = widget_class->FindFunctionIndex(name);
    EXPECT_GE(index, 0) << name;
    bound_ = index >= 0 ? widget_class->functions[static_cast<uint32_t>(index)] : nullptr;
    funct_ = m.AddFunction(name, FUNC_NATIVE | FUNC_STATIC);
    if (result_type != nullptr) m.SetResult(funct_, result_type);
  }

  WidgetNativeCall& Int(int32_t value) {
    Add(m_.root()->intType)->value.i = value;
    return *this;
  }
  WidgetNativeCall& Bool(bool value) {
    Add(m_.root()->boolType)->value.i = value ? 1 : 0;
    return *this;
  }
  WidgetNativeCall& Float(float value) {
    Add(m_.root()->floatType)->value.f = value;
    return *this;
  }
  // A text argument (also how resource names are passed): a copy the VM owns, as it frees the
  // text with the variable.
  WidgetNativeCall& Text(const char* text) {
    Variable* param = Add(m_.root()->stringType);
    SetStringValue(text, param, param, true);
    return *this;
  }
  // A typename argument: its cell holds the type.
  WidgetNativeCall& Type(VarType* type) {
    Add(m_.root()->intType)->value.pointer = type;
    return *this;
  }
  WidgetNativeCall& Vec(float x, float y, float z) {
    auto* components = static_cast<float*>(Add(m_.root()->vectorType)->value.pointer);
    components[0] = x;
    components[1] = y;
    components[2] = z;
    return *this;
  }
  WidgetNativeCall& Object(VarType* type, Instance* instance) {
    Variable* param = Add(type);
    StoreInstance(param, *param, instance);
    return *this;
  }

  // Runs the native; `self` is the instance of the methods that take one.
  WidgetNativeCall& Run(Instance* self = nullptr) {
    std::vector<void*> values;
    std::vector<Variable*> params;
    for (uint32_t i = 0; i < funct_->paramCount; ++i) {
      params.push_back(funct_->variables[i]);
      values.push_back(funct_->variables[i]);
    }
    ScriptArgs args{values.data(), params.data()};
    if (bound_ == nullptr || bound_->code == nullptr) return *this;
    if ((bound_->functFlags & FUNC_STATIC) != 0) {
      reinterpret_cast<ScriptNative>(bound_->code)(&args, funct_);
    } else {
      reinterpret_cast<ScriptMethodNative>(bound_->code)(self, &args, funct_);
    }
    return *this;
  }
  // An object result that counts what it holds, as a script variable of a managed class does;
  // the test releases it with ClearValue.
  WidgetNativeCall& StrongResult() {
    funct_->result->flags |= VAR_STRONG;
    return *this;
  }
  Variable* result() const { return funct_->result; }
  // The argument variable at `index`, for out arguments.
  Variable* arg(uint32_t index) const { return funct_->variables[index]; }
  // The object an object result refers to (weak results are followed).
  Instance* ResultObject() const { return GetObjectArg(funct_->result, funct_->result); }
  // The components of a vector result and of a vector argument (out arguments).
  Vector3 ResultVector() const {
    return *static_cast<const Vector3*>(funct_->result->value.pointer);
  }
  Vector3 ArgVector(uint32_t index) const {
    return *static_cast<const Vector3*>(funct_->variables[index]->value.pointer);
  }

 private:
  Variable* Add(VarType* type) { return m_.AddParam(funct_, type, 0, "arg"); }

  ScriptModule& m_;
  Funct* bound_ = nullptr;
  Funct* funct_ = nullptr;
};

}  // namespace tsr::test
