#pragma once
// Calls a native of the ScriptArgs form the way a script call would reach it: a static function
// of the module whose parameter variables are the argument cells, and a result of its own.
//
//   NativeCall call(m, IntNatives::ToString, m.root()->stringType);
//   EXPECT_EQ(call.Int(5).Int(3).Text(), "005");

#include <cstdint>
#include <string>
#include <vector>

#include "script/context/script_context.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "support/script_module.h"

namespace tsr::test {

class NativeCall {
 public:
  NativeCall(ScriptModule& m, ScriptNative native, VarType* result_type, uint32_t result_flags = 0)
      : m_(m), native_(native) {
    funct_ = m.AddFunction("Native", FUNC_NATIVE | FUNC_STATIC);
    if (result_type != nullptr) {
      m.SetResult(funct_, result_type);
      funct_->result->flags |= result_flags;
    }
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
  NativeCall& Text(const char* text) {
    Add(m_.root()->stringType, 0)->value.text = const_cast<char*>(m_.module()->InternString(text));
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
  Variable* LastParam() const { return funct_->variables[funct_->paramCount - 1u]; }

  Funct* Run() {
    std::vector<void*> values;
    std::vector<Variable*> params;
    for (uint32_t i = 0; i < funct_->paramCount; ++i) {
      params.push_back(funct_->variables[i]);
      values.push_back(funct_->variables[i]);
    }
    for (uint32_t i : null_args_) values[i] = m_.root()->nullArg;
    ScriptArgs args{values.data(), params.data()};
    native_(&args, funct_);
    return funct_;
  }
  std::string RunText() {
    const char* text = Run()->result->value.text;
    return text != nullptr ? text : "<null>";
  }
  int32_t RunInt(int32_t marker = -99) {
    funct_->result->value.i = marker;
    return Run()->result->value.i;
  }

  Funct* funct() const { return funct_; }

 private:
  Variable* Add(VarType* type, uint32_t flags) { return m_.AddParam(funct_, type, flags, "arg"); }

  ScriptModule& m_;
  ScriptNative native_;
  Funct* funct_;
  std::vector<uint32_t> null_args_;
};

}  // namespace tsr::test
