// Expression tables: the function kinds as definitions, and a table compiled with its graph
// whose functions the graph's expressions call; a function sees only those before it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animation/anim_definition_world.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_graph_compile.h"
#include "animation/expr/anim_expr_vm.h"
#include "animation/expr/anim_expression_table_classes.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"

namespace tsr {
namespace {

// Builds the definition text of one float function. The arguments are pasted in as complete
// definitions, so an empty string gives a function without arguments.
std::string Function(const char* name, const char* arguments, const char* expression) {
  return std::string("AnimSrcExpressionFunctionFloat ") + name + " {\n Arguments {\n" + arguments +
         " }\n Expression \"" + expression + "\"\n}\n";
}

// Compiles a graph together with an expression table, then compiles and runs expression texts
// against the result. CompileWithTable has to come before Run, because Run finds the functions in
// compiled_ and context_.
class AnimExpressionTableTest : public ::testing::Test {
 protected:
  // The messages are kept so that Errors() can show why a compile failed.
  AnimExpressionTableTest() { context_.keepMessages = 1; }

  // The graph only names its table. The callback given to the compile ignores that name and hands
  // back table_, so table_ must be set before CompileAnimGraph is called.
  bool CompileWithTable(const std::string& functions) {
    RefPtr<BaseContainer> graph = world_.LoadText(
        "AnimSrcGraph {\n AnimExpressionTable \"{00000000000000A1}tables/t.aet\"\n}\n");
    table_ = world_.LoadText("AnimSrcExpressionTable {\n Expressions {\n" + functions + " }\n}\n");
    return CompileAnimGraph(*graph, compiled_, context_, nullptr,
                            [this](const ResourceName&) { return table_; });
  }

  // Compiles the text as a float expression in the context that already knows the table's
  // functions, then evaluates it with a fresh control.
  float Run(const char* text) {
    AnimExpr expr(kAnimExprFloat);
    EXPECT_TRUE(CompileAnimExpr(expr, text, context_, "Test", false));
    AnimGraphControl control;
    // FunctionCall takes its callee from the control's template, so the control must point at the
    // one that the table was compiled into.
    control.controlTemplate = &compiled_.controlTemplate;
    AnimEvalContext eval;
    eval.stateStorage = &control;
    eval.graph = &compiled_;
    const uint32_t cell = EvaluateAnimExpr(expr, &eval);
    float value;
    // The cell holds the float's bits. A cast would convert the number instead, so the bytes are
    // copied.
    std::memcpy(&value, &cell, sizeof(value));
    return value;
  }

  std::string Errors() {
    std::string text;
    for (const AnimCompileMessage& m : context_.errors)
      text += std::string(m.message.c_str()) + "\n";
    return text;
  }

  test::AnimDefinitionWorld world_;
  RefPtr<BaseContainer> table_;
  AnimCompiledGraph compiled_;
  // Holds a pointer to compiled_, so it is declared after it and destroyed before it.
  AnimCompileContext context_{&compiled_};
};

TEST_F(AnimExpressionTableTest, FunctionsCallTheOnesBeforeThem) {
  // The argument y sets no type, which leaves it at the default, and quarter calls half twice to
  // show that earlier functions can be nested.
  ASSERT_TRUE(CompileWithTable(
      Function("half", "AnimSrcExpressionArgument x {\n Type \"float\"\n}\n", "x * 0.5") +
      Function("quarter", "AnimSrcExpressionArgument y {\n}\n", "half(half(y))")))
      << Errors();
  // Functions keep their table order, so index 1 is quarter. The count is asserted first because
  // the next lines index into the vector.
  ASSERT_EQ(compiled_.controlTemplate.functions.size(), 2u);
  EXPECT_STREQ(compiled_.controlTemplate.functions[1].signature.name, "quarter");
  // A new argument is a float.
  EXPECT_EQ(compiled_.controlTemplate.functions[1].signature.argumentTypes[0], kAnimExprFloat);
  // half(half(8)) is 2 and half(1) is 0.5, which makes 2.5.
  EXPECT_EQ(Run("quarter(8.0) + half(1.0)"), 2.5f);
}

TEST_F(AnimExpressionTableTest, ACallOfItselfOrALaterFunctionIsUnknown) {
  // In the first table loop calls itself, and in the second early calls late, which is defined
  // after it. Neither name is known yet when the calling expression is compiled.
  for (const std::string& table :
       {Function("loop", "AnimSrcExpressionArgument x {\n}\n", "loop(x)"),
        Function("early", "", "late()") + Function("late", "", "1.0")}) {
    // Each table gets its own graph and context, so the error count of one case can't include
    // errors from the other.
    AnimCompiledGraph compiled;
    AnimCompileContext context(&compiled);
    context.keepMessages = 1;
    RefPtr<BaseContainer> graph = world_.LoadText(
        "AnimSrcGraph {\n AnimExpressionTable \"{00000000000000A1}tables/t.aet\"\n}\n");
    RefPtr<BaseContainer> functions =
        world_.LoadText("AnimSrcExpressionTable {\n Expressions {\n" + table + " }\n}\n");
    EXPECT_FALSE(CompileAnimGraph(*graph, compiled, context, nullptr,
                                  [&](const ResourceName&) { return functions; }));
    // Exactly one error is expected: in the second table, late itself compiles without adding
    // another.
    ASSERT_EQ(context.errors.size(), 1u) << table;
    EXPECT_NE(std::string(context.errors[0].message.c_str()).find("Unknown identifier"),
              std::string::npos)
        << context.errors[0].message.c_str();
  }
}

TEST_F(AnimExpressionTableTest, KindsDeclareTheirExpressionAfterTheCommonVariables) {
  RefPtr<BaseContainer> function = world_.New("AnimSrcExpressionFunctionFloat");
  const BaseClass* kind = function->GetClass();
  // Arguments and Description come first and the kind's own Expression last. The count is asserted
  // before the loop reads the three entries.
  ASSERT_EQ(kind->GetVariableCount(), 3u);
  const char* kOrder[] = {"Arguments", "Description", "Expression"};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_STREQ(kind->GetVariable(i).name, kOrder[i]);
  EXPECT_EQ(static_cast<const AnimSrcExpressionFunctionClass*>(kind)->GetResultType(),
            kAnimExprFloat);

  // A function that sets no expression of its own answers its ancestor's.
  RefPtr<BaseContainer> ancestor = world_.New("AnimSrcExpressionFunctionFloat");
  // Only the ancestor has a text at this point, so GetExpression on the function has to look
  // beyond its own value.
  ancestor->SetValueText(AnimSrcExpressionFunctionFloatClass::expression_index, "x * 2.0");
  SetAncestor(function.Get(), ancestor.Get());
  const auto* own = static_cast<AnimSrcExpressionFunction*>(function.Get());
  EXPECT_STREQ(own->GetExpression(), "x * 2.0");
  // Once the function has its own text, that one wins, though the ancestor is still set.
  function->SetValueText(AnimSrcExpressionFunctionFloatClass::expression_index, "x");
  EXPECT_STREQ(own->GetExpression(), "x");

  // The base kind answers no text and a float, whatever it holds.
  RefPtr<BaseContainer> base = world_.New("AnimSrcExpressionFunction");
  EXPECT_STREQ(static_cast<AnimSrcExpressionFunction*>(base.Get())->GetExpression(), "");
  EXPECT_EQ(static_cast<const AnimSrcExpressionFunctionClass*>(base->GetClass())->GetResultType(),
            kAnimExprFloat);
}

}  // namespace
}  // namespace tsr
