/*
 * Compiles animation expressions through one context and checks what it caches, counts and
 * reports, then drives its message functions directly. The fixture joins a new context to a
 * compiled graph, whose store receives the code, and an expression world runs the results. The
 * last test uses the expression store by itself to check page limits and release.
 */
#include "animation/compile/anim_compile_context.h"

#include <gtest/gtest.h>

#include <vector>

#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_functions.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_expr_store.h"
#include "support/process/capture_log.h"
#include "support/worlds/anim_expr_world.h"

namespace tsr {
namespace {

// The static makes the registration happen once per process, although each test's fixture asks for
// it. The ASSERT stands in this void function because a constructor cannot contain one.
void RegisterLowerTime() {
  static const bool registered = [] {
    AnimExprFunctionRow lower;
    lower.name = "GetLowerTime";
    lower.resultType = kAnimExprFloat;
    lower.emitKind = FLowerTime;
    lower.flags = kAnimExprPostEval;
    return RegisterAnimExprContextFunction(lower);
  }();
  ASSERT_TRUE(registered);
}

class AnimCompileContextTest : public testing::Test {
 protected:
  // context_ takes the graph's pointer, so graph_ has to stay declared before it.
  AnimCompileContextTest() : graph_(new AnimCompiledGraph()), context_(graph_.Get()) {
    RegisterLowerTime();
    // Lets the tests read messages and their locations back from errors and warnings; with it
    // clear only the counts grow.
    context_.keepMessages = 1;
  }

  // out is filled even when the compile fails. "Weight" is the name that error texts quote.
  bool Compile(const char* text, uint8_t type, bool post_eval, AnimExpr* out = nullptr) {
    AnimExpr expr(type);
    const bool ok = CompileAnimExpr(expr, text, context_, "Weight", post_eval);
    if (out) *out = expr;
    return ok;
  }

  test::AnimExprWorld world_;  // installs the animation system
  RefPtr<AnimCompiledGraph> graph_;
  AnimCompileContext context_;
};

// The type is part of the cache key: 1 + 2 as int and as float are two entries, and the third
// request reuses the int code without compiling.
TEST_F(AnimCompileContextTest, OneTextMakesOneEntryPerType) {
  AnimExpr as_int, as_float, again;
  ASSERT_TRUE(Compile("1 + 2", kAnimExprInt, false, &as_int));
  ASSERT_TRUE(Compile("1 + 2", kAnimExprFloat, false, &as_float));
  ASSERT_TRUE(Compile("1 + 2", kAnimExprInt, false, &again));
  EXPECT_EQ(context_.exprCache.Count(), 2u);
  EXPECT_EQ(context_.exprCompiles, 2u);
  EXPECT_EQ(again.code, as_int.code);
  EXPECT_EQ(world_.Run(as_int), 3u);
  EXPECT_EQ(anim_expr::AsFloat(world_.Run(as_float)), 3.0f);
}

TEST_F(AnimCompileContextTest, WarningsOfEachPostEvalAreLearnedOnceAndReportedPerUse) {
  ASSERT_TRUE(Compile("GetLowerTime()", kAnimExprFloat, false));
  EXPECT_EQ(context_.warningCount, 1);
  const size_t records = graph_->exprStore.Records().size();

  // Post-eval: compiled once more, into a store thrown away, only for its (empty) warnings.
  ASSERT_TRUE(Compile("GetLowerTime()", kAnimExprFloat, true));
  EXPECT_EQ(context_.exprCompiles, 2u);
  EXPECT_EQ(context_.warningCount, 1);
  EXPECT_EQ(graph_->exprStore.Records().size(), records);

  // Both settings known: nothing compiles, and each user hears the cached warning.
  context_.SetCurrentNodeName("Other");
  // The pre-eval use adds the second warning under the new node name; the post-eval use adds none.
  ASSERT_TRUE(Compile("GetLowerTime()", kAnimExprFloat, false));
  ASSERT_TRUE(Compile("GetLowerTime()", kAnimExprFloat, true));
  EXPECT_EQ(context_.exprCompiles, 2u);
  ASSERT_EQ(context_.warnings.size(), 2u);
  EXPECT_STREQ(context_.warnings[1].location.data(), "Other");
  EXPECT_STREQ(context_.warnings[1].message.data(),
               "Usage of post-eval function 'GetLowerTime' in pre-eval context.\n");
}

// With arguments a text's names can be locals: such a compile neither uses nor fills the cache,
// so the same text elsewhere still means what it says there.
TEST_F(AnimCompileContextTest, TextsWithArgumentsStayOutOfTheCache) {
  std::vector<AnimExprLocal> arguments(1);
  arguments[0].name = "x";
  arguments[0].type = kAnimExprInt;
  AnimExpr with_local(kAnimExprInt);
  ASSERT_TRUE(CompileAnimExpr(with_local, "x + 1", context_, "Function", false, &arguments));
  EXPECT_EQ(context_.exprCache.Count(), 0u);
  // Without the argument "x" names nothing.
  EXPECT_FALSE(Compile("x + 1", kAnimExprInt, false));
  EXPECT_EQ(context_.errorCount, 1);
  // Two compiles show that the second x + 1 was not answered from the first one's result.
  EXPECT_EQ(context_.exprCompiles, 2u);
}

TEST_F(AnimCompileContextTest, FailedTextsAreReportedEveryTimeAndNotCached) {
  context_.SetCurrentNodeName("Blend");
  EXPECT_FALSE(Compile("2x", kAnimExprInt, false));
  EXPECT_FALSE(Compile("2x", kAnimExprInt, false));
  EXPECT_EQ(context_.exprCache.Count(), 0u);
  ASSERT_EQ(context_.errors.size(), 2u);
  EXPECT_STREQ(context_.errors[0].message.data(),
               "Expr 'Weight' - Unexpected symbol '2' (character 0)");
  context_.AppendToLastErrorF(" (%d)", 7);
  EXPECT_STREQ(context_.errors[1].message.data(),
               "Expr 'Weight' - Unexpected symbol '2' (character 0) (7)");
}

TEST_F(AnimCompileContextTest, ReportLogsItsHeaderOnceAndNamesTheNode) {
  context_.keepMessages = 0;
  context_.logMessages = 1;
  const std::string log = test::CaptureLog([&] {
    // No node name is set yet, which is why this message is reported under an unknown location.
    context_.WarningF("Link to unknown node %s", "Run");
    context_.sheetName = "Locomotion";
    context_.SetCurrentNodeName("Idle");
    context_.ErrorF("Invalid source id %s", "x.y");
  });
  // Equal first and last positions mean the header was not repeated for the second message.
  EXPECT_EQ(log.find("Animation graph"), log.rfind("Animation graph"));
  EXPECT_NE(log.find("contains errors:"), std::string::npos);
  EXPECT_NE(log.find("<Unknown>: Link to unknown node Run"), std::string::npos);
  EXPECT_NE(log.find("Locomotion.Idle: Invalid source id x.y"), std::string::npos);
}

TEST_F(AnimCompileContextTest, CountsGrowWithBothFlagsClear) {
  context_.keepMessages = 0;
  const std::string log = test::CaptureLog([&] {
    context_.ErrorF("e %d", 1);
    context_.WarningF("w");
    // Has no stored error to extend here and must cope with that.
    context_.AppendToLastError("more");
  });
  EXPECT_EQ(log, "");
  EXPECT_EQ(context_.errorCount, 1);
  EXPECT_EQ(context_.warningCount, 1);
  EXPECT_TRUE(context_.errors.empty());
}

// Code and data are each limited to 512 per allocation. The first call fills a page and the two of
// 300 cannot share one, which makes three code pages. The refused calls still leave records, so
// five calls give five and index 3 is the fourth call.
TEST(AnimExprStoreTest, PagesHoldUpToTheirSizeAndAllAreReleased) {
  AnimExprStore store;
  uint8_t* code;
  uint32_t* data;
  EXPECT_TRUE(store.Alloc(&code, &data, 512, 512, false));
  EXPECT_FALSE(store.Alloc(&code, &data, 513, 1, false));
  EXPECT_FALSE(store.Alloc(&code, &data, 1, 513, false));
  EXPECT_TRUE(store.Alloc(&code, &data, 300, 1, true));
  EXPECT_TRUE(store.Alloc(&code, &data, 300, 1, false));
  EXPECT_EQ(store.CodePageCount(), 3u);
  ASSERT_EQ(store.Records().size(), 5u);
  EXPECT_EQ(store.Records()[3].hasParameters, 1);
  store.Release();
  EXPECT_EQ(store.CodePageCount(), 1u);
  EXPECT_EQ(store.DataPageCount(), 1u);
  EXPECT_TRUE(store.Records().empty());
}

}  // namespace
}  // namespace tsr
