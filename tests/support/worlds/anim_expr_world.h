#pragma once
// A small world for compiling and running animation expressions: an installed animation system,
// a control template with a few variables and a command, their current and previous values, a
// store and an evaluation context.
//
//   AnimExprWorld world;
//   world.AddVariable("speed", kAnimVariableFloat, FromFloat(0.5f));
//   AnimExpr expr = world.Compile("speed * 2", kAnimExprFloat);
//   float value = AsFloat(world.Run(expr));

#include <cstdint>
#include <string>
#include <vector>

#include "animation/expr/anim_expr_compiler.h"
#include "animation/expr/anim_expr_vm.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_expr_function_row.h"
#include "animation/runtime/anim_expr_store.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/runtime/compiled_control_template.h"

namespace tsr::test {

class AnimExprWorld {
 public:
  static constexpr uint32_t kMaxVariables = 16;

  AnimExprWorld() : previous_system_(SetAnimSystem(&system_)) {
    control_.controlTemplate = &control_template;
    control_.currentValues = current;
    control_.previousValues = previous;
    context.stateStorage = &control_;
    context.output = &output;
  }
  ~AnimExprWorld() { SetAnimSystem(previous_system_); }
  AnimExprWorld(const AnimExprWorld&) = delete;
  AnimExprWorld& operator=(const AnimExprWorld&) = delete;

  uint32_t AddVariable(const char* name, uint8_t kind, uint32_t value = 0) {
    const uint32_t index = control_template.AddVariable(AnimSystem::NameId(name), kind);
    current[index] = previous[index] = value;
    control_.variableCount = index + 1;
    return index;
  }
  uint32_t AddCommand(const char* name) {
    return control_template.AddCommand(AnimSystem::NameId(name));
  }
  void Activate(uint32_t command, int32_t int_param = 0, float float_param = 0.0f) {
    control_.commands[control_.commandCount++] = {command, int_param, float_param};
  }

  AnimExprCompileOptions Options() {
    AnimExprCompileOptions options;
    options.controlTemplate = &control_template;
    options.store = &store;
    return options;
  }
  // Compiles with folding; `result` receives the outcome.
  AnimExpr Compile(const std::string& text, uint8_t type, AnimExprCompileResult* result = nullptr) {
    return Compile(text, type, Options(), result);
  }
  AnimExpr Compile(const std::string& text, uint8_t type, const AnimExprCompileOptions& options,
                   AnimExprCompileResult* result = nullptr) {
    AnimExpr expr(type);
    AnimExprCompileResult outcome = CompileAnimExprText(text.c_str(), options, expr);
    if (result != nullptr) *result = std::move(outcome);
    return expr;
  }
  uint32_t Run(const AnimExpr& expr) { return EvaluateAnimExpr(expr, &context); }
  std::vector<uint8_t> Code(const AnimExpr& expr) {
    return std::vector<uint8_t>(expr.code, expr.code + expr.codeSize);
  }
  std::vector<uint32_t> Data(const AnimExpr& expr) {
    return std::vector<uint32_t>(expr.data, expr.data + expr.dataCount);
  }

  AnimSystem system_{1 << 20};
  AnimSystem* previous_system_;
  CompiledControlTemplate control_template;
  AnimExprStore store;
  uint32_t current[kMaxVariables] = {};
  uint32_t previous[kMaxVariables] = {};
  AnimEvalOutput output;
  AnimEvalContext context;

 private:
  AnimGraphControl control_;
};

// Two context rows of the kinds the compiler treats apart: an inline post-eval reader and an
// inline test whose argument becomes its operand word.
inline AnimExprFunctionRow LowerTimeRow() {
  AnimExprFunctionRow row;
  row.name = "GetLowerTime";
  row.resultType = kAnimExprFloat;
  row.emitKind = FLowerTime;
  row.flags = kAnimExprPostEval;
  return row;
}
inline AnimExprFunctionRow IsTagRow() {
  AnimExprFunctionRow row;
  row.name = "IsTag";
  row.resultType = kAnimExprBool;
  row.argumentCount = 1;
  row.argumentTypes[0] = kAnimExprString;
  row.emitKind = ITagIsSet;
  row.argsAsData = 1;
  return row;
}

}  // namespace tsr::test
