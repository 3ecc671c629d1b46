/*
 * Checks the text that DumpAnimExprCode produces for expression code. One test feeds it opcode
 * bytes and data words written by hand, the other lets the expression compiler fill the listing
 * through its options. Both compare the whole text, so a change of spacing, operand order or line
 * breaks in the dump fails them.
 */
#include "animation/expr/anim_expr_listing.h"

#include <gtest/gtest.h>

#include "animation/runtime/anim_expr.h"
#include "support/worlds/anim_expr_world.h"

namespace tsr {
namespace {

std::string Listing(const std::vector<uint8_t>& code, const std::vector<uint32_t>& data) {
  DynStringBase out;
  // The two sizes count opcodes and data words separately, because operands are stored apart from
  // the opcodes.
  DumpAnimExprCode("", code.data(), static_cast<uint32_t>(code.size()), data.data(),
                   static_cast<uint32_t>(data.size()), &out, nullptr, 0, nullptr);
  return out.data() ? out.data() : "";
}

TEST(AnimExprListingTest, OperandsAreResolvedAndStayAligned) {
  // FunctionCall and Data take one word each and IAdd_II takes none, so Data has to show 2, the
  // second word.
  EXPECT_EQ(Listing({FunctionCall, Data, IAdd_II, Halt}, {1, 2}),
            "00 FunctionCall (1 0.000000) \n"
            "01 Data (2 0.000000) \n"
            "02 IAdd_II \n"
            "03 Halt = 0 \n"
            "\n"
            "Generated data:\n1 0.000000\n2 0.000000");
  // An index with no function prints CORRUPT FN and still uses up its word, and the listing goes
  // on to Halt.
  EXPECT_EQ(Listing({Function, Function, Halt}, {25, 35}),
            "00 Function sin(1)\n01 Function CORRUPT FN\n02 Halt = 0 \n\n"
            "Generated data:\n25 0.000000\n35 0.000000");
  EXPECT_EQ(Listing({FDeltaTime, Halt}, {}), "00 FDeltaTime \n01 Halt = 0 \n\n");
}

TEST(AnimExprListingTest, CompiledCodeNamesItsVariablesAndJumps) {
  test::AnimExprWorld world;
  world.AddVariable("x", kAnimVariableInt, 1);
  world.AddVariable("y", kAnimVariableInt, 1);
  DynStringBase listing;
  AnimExprCompileOptions options = world.Options();
  options.listCode = 1;
  options.listing = &listing;
  world.Compile("x && y", kAnimExprInt, options);
  // The data words follow the code order: 0 for x, then 2 and 1 for the jump, then 1 for y. The
  // jump's DC of 1 is the single word that y would have used.
  EXPECT_STREQ(listing.data(),
               "00 IVarB x(i:0)\n"
               "01 JumpIfZero IC:2, DC:1, TAR:0x03\n"
               "02 PopStack \n"
               "03 IVarB y(i:1)\n"
               "04 Halt = 0 \n"
               "\n"
               "Generated data:\n0 0.000000\n2 0.000000\n1 0.000000\n1 0.000000");
}

}  // namespace
}  // namespace tsr
