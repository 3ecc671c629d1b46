#pragma once
// A module whose scripts declare "Math" and "Math2D", linked by their registrators, and calls of
// the bound natives the way the interpreter makes them: one argument Variable per parameter
// (each its own value cell) and a result Variable of the declared type.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formats/lexer/c_parser.h"
#include "script/context/script_context.h"
#include "script/types/funct.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "scriptapi/math/math2d_api.h"
#include "scriptapi/math/math_api.h"
#include "support/script/script_array_vars.h"
#include "support/script/script_module.h"

namespace tsr::test {

class MathNativeFixture : public ::testing::Test {
 protected:
  // What a result holds until a native writes it.
  static constexpr int32_t kUnwritten = 0x5EED5EED;

  MathNativeFixture() {
    math_ = m_.AddClass("Math");
    math2d_ = m_.AddClass("Math2D");
    CParser parser;
    ScriptRegistratorArgs args{&parser, m_.module(), kScriptRegistratorBind};
    EXPECT_TRUE(API::MathRegistrator.Link(args));
    EXPECT_TRUE(API::Math2DRegistrator.Link(args));
  }

  ScriptContext* root() const { return m_.root(); }

  // Arguments.
  Variable* Float(float value) {
    Variable* v = NewVariable(root()->floatType);
    v->value.f = value;
    return v;
  }
  Variable* Int(int32_t value) {
    Variable* v = NewVariable(root()->intType);
    v->value.i = value;
    return v;
  }
  Variable* Vec(float x, float y, float z) {
    Variable* v = m_.module()->NewVariable(root()->vectorType, 0, 0, true, "v");
    auto* components = static_cast<float*>(v->value.pointer);
    components[0] = x;
    components[1] = y;
    components[2] = z;
    return v;
  }

  // A result variable of the type, holding kUnwritten.
  Variable* Result(VarType* type, uint32_t flags = 0) {
    Variable* v = m_.module()->NewVariable(type, flags, 1, true, "result");
    if (!v->IsStaticArray()) v->value.i = kUnwritten;
    return v;
  }

  // Calls the native bound to `type` under `name` with the variables as declarations and, unless
  // other cells are given, as cells; the function keeps its own result variable outside the
  // call.
  void Call(Class* type, const char* name, std::vector<Variable*> args, Variable* result,
            std::vector<void*> cells = {}) {
    const int32_t index = type->FindFunctionIndex(name);
    ASSERT_GE(index, 0) << name;
    Funct* funct = type->functions[static_cast<uint32_t>(index)];
    ASSERT_NE(funct->code, nullptr) << name;
    if (cells.empty()) cells.assign(args.begin(), args.end());
    ScriptArgs script_args{cells.data(), args.data()};
    Variable* own_result = funct->result;
    funct->result = result;
    reinterpret_cast<ScriptNative>(funct->code)(&script_args, funct);
    funct->result = own_result;
  }

  // Shorthands for natives of float arguments.
  float CallFloat(const char* name, std::vector<float> values) {
    Variable* result = Result(root()->floatType);
    Call(math_, name, Floats(values), result);
    return result->value.f;
  }
  std::vector<Variable*> Floats(const std::vector<float>& values) {
    std::vector<Variable*> args;
    for (float value : values) args.push_back(Float(value));
    return args;
  }
  int32_t CallInt(Class* type, const char* name, std::vector<Variable*> args) {
    Variable* result = Result(root()->intType);
    Call(type, name, std::move(args), result);
    return result->value.i;
  }
  // 1 for true, 0 for false, kUnwritten when nothing was written.
  int32_t CallBool(Class* type, const char* name, std::vector<Variable*> args) {
    Variable* result = Result(root()->boolType);
    Call(type, name, std::move(args), result);
    return result->value.i;
  }

  ScriptModule m_;
  // Array arguments, released before the module goes.
  ScriptArrayVars arrays_{m_.module()};
  Class* math_ = nullptr;
  Class* math2d_ = nullptr;

 private:
  Variable* NewVariable(VarType* type) { return m_.module()->NewVariable(type, 0, 1, true, "x"); }
};

}  // namespace tsr::test
