// libFuzzer target: animation expression texts, as graph and table files hand them over.
//
// Each input (at most 4096 bytes, up to its first NUL) is compiled for the four result types,
// with and without constant folding, against a control template with variables of every kind,
// a command, an inline and a called context function and a compiled expression function. What
// compiles is run: the compiler must never hand the machine code that leaves its stack, locals
// or operands.

#include <cstddef>
#include <cstdint>
#include <string>

#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_compiler.h"
#include "animation/expr/anim_expr_functions.h"
#include "animation/expr/anim_expr_vm.h"
#include "animation/runtime/anim_expr_store.h"
#include "support/worlds/anim_expr_world.h"

namespace {

constexpr size_t kMaxInput = 4096;

void ReadLod(const uint32_t*, uint32_t* result, tsr::AnimEvalContext* context) {
  *result = context->lod;
}

struct FuzzWorld {
  FuzzWorld() {
    using namespace tsr;
    world.AddVariable("x", kAnimVariableInt, 3);
    world.AddVariable("speed", kAnimVariableFloat, anim_expr::FromFloat(0.5f));
    world.AddVariable("on", kAnimVariableBool, 1);
    world.AddVariable("label", kAnimVariableString, 0);
    world.AddCommand("fire");
    world.Activate(0, 0x01020304, 1.5f);
    world.previous[0] = 2;

    AnimExprFunctionRow lod;
    lod.name = "GetLOD";
    lod.resultType = kAnimExprInt;
    lod.context = ReadLod;
    RegisterAnimExprContextFunction(test::LowerTimeRow());
    RegisterAnimExprContextFunction(test::IsTagRow());
    RegisterAnimExprContextFunction(lod);

    // twice(a) = a + a, callable from the inputs.
    AnimExprLocal parameter;
    parameter.name = "a";
    parameter.type = kAnimExprInt;
    AnimExprCompileOptions options = world.Options();
    options.store = &function_store;
    options.arguments = &parameter;
    options.argumentCount = 1;
    AnimExprFunction twice;
    twice.expr = world.Compile("a + a", kAnimExprInt, options);
    twice.signature.name = "twice";
    twice.signature.resultType = kAnimExprInt;
    twice.signature.argumentCount = 1;
    twice.signature.argumentTypes[0] = kAnimExprInt;
    world.control_template.functions.push_back(twice);

    world.output.mainPathTags = {tags, 2, 1};
    world.context.lowerTime = 2.25f;
  }

  tsr::AnimExprStore function_store;
  tsr::test::AnimExprWorld world;
  int32_t tags[2] = {0, 0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzWorld* fuzz = new FuzzWorld();
  if (size > kMaxInput) size = kMaxInput;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static constexpr uint8_t kTypes[] = {tsr::kAnimExprBool, tsr::kAnimExprInt, tsr::kAnimExprFloat,
                                       tsr::kAnimExprString};
  for (uint8_t type : kTypes) {
    for (uint8_t fold = 0; fold < 2; ++fold) {
      tsr::AnimExprStore store;
      tsr::AnimExprCompileOptions options = fuzz->world.Options();
      options.store = &store;
      options.fold = fold;
      options.postEval = fold;
      tsr::AnimExprCompileResult result;
      const tsr::AnimExpr expr = fuzz->world.Compile(text.c_str(), type, options, &result);
      result.FormatError();
      if (result.error == 0) {
        if (expr.maxDepth > tsr::kAnimExprStackCells) __builtin_trap();
        fuzz->world.Run(expr);
      }
    }
  }
  return 0;
}
