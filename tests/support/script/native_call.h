#pragma once
// Calls of natives of the ScriptArgs form the way a script call reaches them.
//
// NativeCall builds one call: a static function of the module whose parameter variables are the
// argument cells, and a result of its own. It runs a given native, or the entry a registrator
// bound to a class under a name (a method entry with the instance it is given).
//
//   NativeCall call(m, IntNatives::ToString, m.root()->stringType);
//   EXPECT_EQ(call.Int(5).Int(3).RunText(), "005");
//   NativeCall name(m, widget_class, "GetName", m.root()->stringType);
//   name.Run(widget);
//
// CallNative runs a native with variables a test made itself (ScriptValues, a fixture's own
// cells), each its own cell and its own declaration, as the interpreter passes script variables.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"
#include "system/math/math_types.h"

namespace tsr::test {

// The argument cells of variables: each variable is its own cell, and a null one stands for a
// null argument (the root's null marker, declared by nothing).
inline std::vector<void*> ArgumentCells(const Funct* funct, const std::vector<Variable*>& args) {
  std::vector<void*> values;
  for (Variable* v : args) {
    values.push_back(v != nullptr ? static_cast<void*>(v) : funct->context->root->nullArg);
  }
  return values;
}

// Runs `native` as `funct`, which hands it `result` and keeps that result afterwards.
inline void CallNative(ScriptNative native, Funct* funct, std::vector<Variable*> args,
                       Variable* result) {
  funct->result = result;
  std::vector<void*> values = ArgumentCells(funct, args);
  ScriptArgs script_args{values.data(), args.data()};
  native(&script_args, funct);
}

// The same for a method entry, with the instance it runs on.
inline void CallNative(ScriptMethodNative native, Instance* self, Funct* funct,
                       std::vector<Variable*> args, Variable* result) {
  funct->result = result;
  std::vector<void*> values = ArgumentCells(funct, args);
  ScriptArgs script_args{values.data(), args.data()};
  native(self, &script_args, funct);
}

// The function `type` has under `name` (its own or inherited); a failure and null when it has
// none.
inline Funct* BoundFunction(const Class* type, const char* name) {
  const int32_t index = type->FindFunctionIndex(name);
  EXPECT_GE(index, 0) << name;
  return index >= 0 ? type->functions[static_cast<uint32_t>(index)] : nullptr;
}

class NativeCall {
 public:
  // A call of `native`, static, with a result of `result_type` (none when null).
  NativeCall(ScriptModule& m, ScriptNative native, VarType* result_type, uint32_t result_flags = 0)
      : m_(m), code_(reinterpret_cast<void*>(native)) {
    MakeFunction("Native", result_type, result_flags);
  }
  // A call of the entry bound to `type` under `name`: a method entry unless the bound function is
  // static.
  NativeCall(ScriptModule& m, const Class* type, const char* name, VarType* result_type) : m_(m) {
    if (const Funct* bound = BoundFunction(type, name)) {
      code_ = bound->code;
      method_ = (bound->functFlags & FUNC_STATIC) == 0;
    }
    MakeFunction(name, result_type, 0);
  }

  NativeCall& Int(int32_t value) { return Add(m_.root()->intType, 0)->value.i = value, *this; }
  NativeCall& Float(float value) { return Add(m_.root()->floatType, 0)->value.f = value, *this; }
  NativeCall& Bool(bool value) { return Add(m_.root()->boolType, 0)->value.i = value, *this; }
  NativeCall& Type(VarType* type) {
    // The root has no typename type record: a typename cell is what matters to the natives.
    Variable* param = Add(m_.root()->intType, 0);
    param->value.pointer = type;
    return *this;
  }
  // A text as script constants pass it: pooled, so no variable frees it.
  NativeCall& Text(const char* text) {
    Add(m_.root()->stringType, 0)->value.text = const_cast<char*>(m_.module()->InternString(text));
    return *this;
  }
  // A text as script code builds it: a copy the VM owns, freed with the variable.
  NativeCall& OwnedText(const char* text) {
    Variable* param = Add(m_.root()->stringType, 0);
    SetStringValue(text, param, param, true);
    return *this;
  }
  NativeCall& Vec(float x, float y, float z) {
    auto* components = static_cast<float*>(Add(m_.root()->vectorType, 0)->value.pointer);
    components[0] = x;
    components[1] = y;
    components[2] = z;
    return *this;
  }
  NativeCall& Object(VarType* type, Instance* instance, uint32_t flags = 0) {
    Variable* param = Add(type, flags);
    StoreInstance(param, *param, instance);
    return *this;
  }
  // A parameter left as a fresh variable of the type holds it (an out parameter).
  NativeCall& Param(VarType* type, uint32_t flags = 0) {
    Add(type, flags);
    return *this;
  }
  // A declared parameter whose argument is the root's null marker.
  NativeCall& Null(VarType* type, uint32_t flags = 0) {
    Add(type, flags);
    null_args_.push_back(funct_->paramCount - 1u);
    return *this;
  }
  // An object result that counts what it holds, as a script variable of a managed class does;
  // the test releases it with ClearValue.
  NativeCall& StrongResult() {
    funct_->result->flags |= VAR_STRONG;
    return *this;
  }

  // Runs the native; `self` is the instance of a method entry. A bound entry that is missing runs
  // nothing (its construction failed the test already).
  NativeCall& Run(Instance* self = nullptr) {
    std::vector<void*> values;
    std::vector<Variable*> params;
    for (uint32_t i = 0; i < funct_->paramCount; ++i) {
      params.push_back(funct_->variables[i]);
      values.push_back(funct_->variables[i]);
    }
    for (uint32_t i : null_args_) values[i] = m_.root()->nullArg;
    ScriptArgs args{values.data(), params.data()};
    if (code_ == nullptr) return *this;
    if (method_) {
      reinterpret_cast<ScriptMethodNative>(code_)(self, &args, funct_);
    } else {
      reinterpret_cast<ScriptNative>(code_)(&args, funct_);
    }
    return *this;
  }
  std::string RunText() {
    const char* text = Run().result()->value.text;
    return text != nullptr ? text : "<null>";
  }
  int32_t RunInt(int32_t marker = -99) {
    funct_->result->value.i = marker;
    return Run().result()->value.i;
  }

  Funct* funct() const { return funct_; }
  Variable* result() const { return funct_->result; }
  // The argument variable at `index`, for out arguments.
  Variable* arg(uint32_t index) const { return funct_->variables[index]; }
  Variable* LastParam() const { return arg(funct_->paramCount - 1u); }
  // The object an object result refers to (weak results are followed).
  Instance* ResultObject() const { return GetObjectArg(result(), result()); }
  // The components of a vector result and of a vector argument (out arguments).
  Vector3 ResultVector() const { return *static_cast<const Vector3*>(result()->value.pointer); }
  Vector3 ArgVector(uint32_t index) const {
    return *static_cast<const Vector3*>(arg(index)->value.pointer);
  }

 private:
  void MakeFunction(const char* name, VarType* result_type, uint32_t result_flags) {
    funct_ = m_.AddFunction(name, FUNC_NATIVE | FUNC_STATIC);
    if (result_type != nullptr) {
      m_.SetResult(funct_, result_type);
      funct_->result->flags |= result_flags;
    }
  }
  Variable* Add(VarType* type, uint32_t flags) { return m_.AddParam(funct_, type, flags, "arg"); }

  ScriptModule& m_;
  void* code_ = nullptr;
  bool method_ = false;
  Funct* funct_ = nullptr;
  std::vector<uint32_t> null_args_;
};

}  // namespace tsr::test
