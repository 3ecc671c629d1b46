/*
 * Compiles expression texts and checks the values they run to, the errors they give, the exact
 * instructions they become and the limits on their size. The fixture fills a world with variables
 * and one command whose values and order the tests depend on. A text goes through the compiler,
 * which yields code bytes, data cells and a result with error, position and warnings, and then
 * usually through the machine. Several tests switch folding off, either to compare the run-time
 * result with the folded one or to see the real stack depth.
 */
#include "animation/expr/anim_expr_compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_functions.h"
#include "support/worlds/anim_expr_world.h"

namespace tsr {
namespace {

using anim_expr::AsFloat;
using anim_expr::FromFloat;
using anim_expr::FromInt;
using test::AnimExprWorld;

// The shared context rows, registered once for the whole suite.
void RegisterTestContextRows() {
  // The static is initialised once, however many tests construct the fixture, so the rows are not
  // registered a second time.
  static const bool registered = RegisterAnimExprContextFunction(test::LowerTimeRow()) &&
                                 RegisterAnimExprContextFunction(test::IsTagRow());
  // ASSERT needs a function that returns void and cannot be used in a constructor, which is why
  // the registration has a helper of its own. A failure leaves only this helper; the fixture goes
  // on being built.
  ASSERT_TRUE(registered);
}

// The order of the variables is their index: x is 0, y is 1 and a is 2. Tests write current[0] to
// change x and expect 2 as the operand for a, so a new variable belongs at the end.
class AnimExprCompilerTest : public testing::Test {
 protected:
  AnimExprCompilerTest() {
    RegisterTestContextRows();
    world_.AddVariable("x", kAnimVariableInt, 2);
    world_.AddVariable("y", kAnimVariableInt, 1);
    world_.AddVariable("a", kAnimVariableInt, 5);
    world_.AddVariable("b", kAnimVariableInt, 7);
    world_.AddVariable("p", kAnimVariableBool, 1);
    world_.AddVariable("q", kAnimVariableBool, 0);
    world_.AddVariable("speed", kAnimVariableFloat, FromFloat(0.5f));
    world_.AddVariable("label", kAnimVariableString, 0);
    world_.AddCommand("fire");
  }

  AnimExprWorld world_;
};

// The logical operators hand back an operand and not just 0 or 1: "x || y && 0" groups as x || (y
// && 0) and gives x, 2, and "0 && a || b" gives b, 7. Division groups from the left, so 8 / 4 / 2
// is 1. Empty statements are skipped, an empty text gives 0 of the asked type, and normalize over
// an empty range gives 0 instead of dividing by it.
TEST_F(AnimExprCompilerTest, TextsRunToTheirValues) {
  struct Case {
    const char* text;
    uint8_t type;
    uint32_t expected;
  };
  const Case cases[] = {
      {"TRUE + False", kAnimExprInt, 1},
      {"PI", kAnimExprFloat, 0x40490FDBu},
      {";1", kAnimExprInt, 1},
      {"1;;2", kAnimExprInt, 2},
      {"1; 2 + 3", kAnimExprInt, 5},
      {"1 + 2 * 3", kAnimExprInt, 7},
      {"8 / 4 / 2", kAnimExprInt, 1},
      {"x > 1 && y < 2", kAnimExprInt, 1},
      {"x || y && 0", kAnimExprInt, 2},
      {"0 && a || b", kAnimExprInt, 7},
      {"int n = 3; n + 1", kAnimExprInt, 4},
      {"int n = a; n = n * 2; n", kAnimExprInt, 10},
      {"x + 1.5", kAnimExprInt, 3},
      {"speed * 2", kAnimExprFloat, FromFloat(1.0f)},
      {"if(x > y, speed, 2)", kAnimExprFloat, FromFloat(0.5f)},
      {"if(x < y, a, b)", kAnimExprInt, 7},
      {"p && q", kAnimExprInt, 0},
      {"1 < 2", kAnimExprInt, 1},
      {"", kAnimExprFloat, FromFloat(0.0f)},
      {"// only a comment", kAnimExprInt, 0},
      {"fire", kAnimExprInt, 0},
      {"-speed", kAnimExprFloat, FromFloat(-0.5f)},
      {"!q", kAnimExprInt, 1},
      {"float(true)", kAnimExprFloat, FromFloat(1.0f)},
      {"int(2.9)", kAnimExprInt, 2},
      {"int(speed * 5)", kAnimExprInt, 2},
      {"normalize(5, 3, 3)", kAnimExprInt, 0},
      {"normalize(a, b, b)", kAnimExprInt, 0},
  };
  for (const Case& c : cases) {
    AnimExprCompileResult result;
    const AnimExpr expr = world_.Compile(c.text, c.type, &result);
    // ASSERT ends the whole table here, because an expression that failed to compile has nothing
    // to run.
    ASSERT_EQ(result.error, 0) << c.text << ": " << result.FormatError().data();
    EXPECT_EQ(world_.Run(expr), c.expected) << c.text;
  }
}

// Positions count characters from 0 and point at the token to blame, which is not always where
// parsing stopped: "(1 + 2" reports its open parenthesis at 0, while "1;" reports the end of the
// text, 2. Names are case-sensitive, so "If" is unknown, and a local may not take the name of a
// function such as sin. A comparison yields an int, so "1 < 2" cannot be compiled as a bool.
TEST_F(AnimExprCompilerTest, ErrorsNameTheirCharacter) {
  struct Case {
    const char* text;
    uint8_t type;
    int32_t error;
    int32_t position;
    const char* message;
  };
  const Case cases[] = {
      {"If(1, 2, 3)", kAnimExprInt, 1, 0, "Unknown identifier 'If' (character 0)"},
      {"2x", kAnimExprInt, 2, 0, "Unexpected symbol '2' (character 0)"},
      {"x # y", kAnimExprInt, 2, 2, "Unexpected symbol '' (character 2)"},
      {"a & b", kAnimExprInt, 11, 2, "&& expected (character 2)"},
      {"\"open", kAnimExprString, 5, 0, "Unexpected quotes '\"open' (character 0)"},
      {"1;", kAnimExprInt, 6, 2, "Expression expected (character 2)"},
      {"- -a", kAnimExprInt, 6, 0, "Expression expected (character 0)"},
      {"1;-;2", kAnimExprInt, 6, 2, "Expression expected (character 2)"},
      {"1 2", kAnimExprInt, 7, 2, "End expected (character 2)"},
      {"(1 + 2", kAnimExprInt, 4, 0, "Unexpected parenthesis '(' (character 0)"},
      {"1 * / 2", kAnimExprInt, 3, 4, "Unexpected operator '/' (character 4)"},
      {"1 < 2", kAnimExprBool, 15, 0,
       "Invalid type 'Expression cannot be converted to desired type' (character 0)"},
      {"label + 1", kAnimExprInt, 15, 0, "Invalid type 'label' (character 0)"},
      {"if", kAnimExprInt, 15, 0, "Invalid type 'If statement without arguments.' (character 0)"},
      {"sin(x)", kAnimExprFloat, 17, 0, "Wrong argument types for function 'sin' (character 0)"},
      {"sin(1, 2)", kAnimExprFloat, 16, 0, "Wrong argument count for function 'sin' (character 0)"},
      {"if(1, 2)", kAnimExprInt, 16, 0, "Wrong argument count for function 'if' (character 0)"},
      {"int n = n", kAnimExprInt, 21, 8, "Uninitialized variable 'n'. (character 8)"},
      {"int n", kAnimExprInt, 21, 4, "Uninitialized variable 'n'. (character 4)"},
      {"int k = 1; float k = 2", kAnimExprInt, 19, 17,
       "Variable 'k' already declared. (character 17)"},
      {"float sin = 1", kAnimExprInt, 19, 6, "Variable 'sin' already declared. (character 6)"},
      {"real r = 1", kAnimExprInt, 20, 0, "Unknown error in expression"},
      {"1 = 2 = ", kAnimExprInt, 6, 8, "Expression expected (character 8)"},
      {"speed = 1", kAnimExprInt, 15, 6,
       "Invalid type 'Assigning to value, expected local variable.' (character 6)"},
  };
  for (const Case& c : cases) {
    AnimExprCompileResult result;
    AnimExpr expr = world_.Compile(c.text, c.type, &result);
    EXPECT_EQ(result.error, c.error) << c.text;
    EXPECT_EQ(result.position, c.position) << c.text;
    EXPECT_STREQ(result.FormatError().data(), c.message) << c.text;
    // A failed compile must give back an empty expression and no half-built code.
    EXPECT_TRUE(expr.IsEmpty()) << c.text;
  }
}

TEST_F(AnimExprCompilerTest, SpellingsOfOneOperatorGiveOneCode) {
  const AnimExpr diamond = world_.Compile("a <> b", kAnimExprInt);
  const AnimExpr bang = world_.Compile("a != b", kAnimExprInt);
  EXPECT_EQ(world_.Code(diamond), world_.Code(bang));
  EXPECT_EQ(world_.Data(diamond), world_.Data(bang));
}

TEST_F(AnimExprCompilerTest, ConstantsFoldIntoOneData) {
  const AnimExpr expr = world_.Compile("2 + 3 * 4", kAnimExprInt);
  // The whole sum becomes one constant, 2 + 12 = 14, and no operator is left in the code.
  EXPECT_EQ(world_.Code(expr), (std::vector<uint8_t>{Data, Halt}));
  EXPECT_EQ(world_.Data(expr), (std::vector<uint32_t>{14}));

  const AnimExpr sine = world_.Compile("sin(1)", kAnimExprFloat);
  EXPECT_EQ(world_.Code(sine), (std::vector<uint8_t>{Data, Halt}));
  EXPECT_FLOAT_EQ(AsFloat(world_.Data(sine)[0]), std::sin(1.0f));
}

// Folding a long constant text walks each piece of code a few times, not once per fold after it.
TEST_F(AnimExprCompilerTest, FoldingLongConstantTextsStaysLinear) {
  // In the last row the first 1 is followed by 3,999 times "+2*1", so the sum is 1 + 7998 = 7999.
  struct Case {
    const char* before;  // put in front of "1" once for each term after the first
    const char* after;   // put after it as often
    uint32_t expected;   // with 4,000 terms
  };
  const Case kCases[] = {
      {"", " + 1", 4000},
      {"", " * 1", 1},
      {"", " - 0", 1},
      {"", "+2*1", 7999},
  };
  for (const Case& c : kCases) {
    for (const uint32_t terms : {1000u, 4000u}) {
      std::string text;
      for (uint32_t i = 1; i < terms; ++i) text += c.before;
      text += "1";
      for (uint32_t i = 1; i < terms; ++i) text += c.after;
      const AnimExprCompileOptions options = world_.Options();
      // The compiler is used directly here because its visit count is read along with its code and
      // data.
      AnimExprCompiler compiler(text.c_str(), options, kAnimExprInt);
      ASSERT_TRUE(compiler.Compile()) << compiler.result().FormatError().data();
      EXPECT_EQ(compiler.code(), (std::vector<uint8_t>{Data, Halt})) << c.before << c.after;
      // The expected values hold for 4,000 terms only; the shorter text serves the code and visit
      // checks.
      if (terms == 4000u) {
        EXPECT_EQ(compiler.data()[0], c.expected) << c.before << c.after;
      }
      // For 4,000 terms the limit is 64,000 visits. Walking all earlier code again at each fold
      // would take about 4000 * 4000 / 2, or 8 million.
      EXPECT_LE(compiler.fragmentVisits(), 16u * terms) << c.before << c.after << " x" << terms;
    }
  }
}

TEST_F(AnimExprCompilerTest, AndOfIntsShortCircuitsAndOfBoolsDoesNot) {
  const AnimExpr ints = world_.Compile("x > 1 && y < 2", kAnimExprInt);
  // JumpIfZero leaves the tested value on the stack. When the left side is 0, that 0 is already
  // the result; otherwise PopStack removes it before the right side puts its own value there.
  EXPECT_EQ(world_.Code(ints), (std::vector<uint8_t>{IVarB, Data, ICmpGT_II, JumpIfZero, PopStack,
                                                     IVarB, Data, ICmpLT_II, Halt}));
  world_.current[0] = 0;  // x: the right side is skipped and the 0 stays
  EXPECT_EQ(world_.Run(ints), 0u);

  const AnimExpr bools = world_.Compile("inRange(x, 0, 3) && inRange(y, 0, 3)", kAnimExprInt);
  // Guards the index below: with fewer than two bytes, the unsigned codeSize - 2 would wrap
  // around.
  ASSERT_GE(bools.codeSize, 2u);
  EXPECT_EQ(bools.code[bools.codeSize - 2], IAnd_II);
  // x is still 0 from above, so the 1 also shows that inRange includes its lower end.
  EXPECT_EQ(world_.Run(bools), 1u);
}

TEST_F(AnimExprCompilerTest, ConstantConditionKeepsOnlyItsBranch) {
  AnimExprCompileResult result;
  const AnimExpr expr = world_.Compile("if(1, a, b)", kAnimExprInt, &result);
  ASSERT_EQ(result.error, 0);
  EXPECT_STREQ(result.warnings.data(), "If statement condition always true\n");
  // Neither the test nor b leaves an instruction behind. The operand 2 is the variable index of a,
  // not its value.
  EXPECT_EQ(world_.Code(expr), (std::vector<uint8_t>{IVarB, Halt}));
  EXPECT_EQ(world_.Data(expr), (std::vector<uint32_t>{2}));
}

TEST_F(AnimExprCompilerTest, ContextRowsWarnOutsidePostEvalAndTakeConstantsAsOperands) {
  AnimExprCompileResult result;
  world_.Compile("GetLowerTime()", kAnimExprFloat, &result);
  EXPECT_STREQ(result.warnings.data(),
               "Usage of post-eval function 'GetLowerTime' in pre-eval context.\n");
  AnimExprCompileOptions post = world_.Options();
  post.postEval = 1;
  world_.Compile("GetLowerTime()", kAnimExprFloat, post, &result);
  // The same result object held a warning a moment ago, so the compile must clear it. No warnings
  // means a null pointer here, not an empty text.
  EXPECT_EQ(result.warnings.data(), nullptr);

  const AnimExpr tag = world_.Compile("IsTag(\"Moving\")", kAnimExprBool);
  EXPECT_EQ(world_.Code(tag), (std::vector<uint8_t>{ITagIsSet, Halt}));
  EXPECT_EQ(world_.Data(tag), (std::vector<uint32_t>{FromInt(AnimSystem::NameId("Moving"))}));
  world_.Compile("string s = \"Moving\"; IsTag(s)", kAnimExprBool, &result);
  EXPECT_EQ(result.error, kExprWrongArgumentTypes);
}

// With crossed bounds the int and float clamps differ: the int one tests the low bound first and
// then the high one, so 7 becomes 1, while the float result ends at the low bound, 5. A negative
// base gives 0 with a float exponent, even 1.0, but 9 for -3 with the int exponent 2. isbitset
// uses the bit number modulo 32: 35 becomes 3, and 8 has bit 3 set. abs of the smallest int stays
// that value.
TEST_F(AnimExprCompilerTest, MathFunctionsComputeTheirRows) {
  struct Case {
    const char* text;
    uint8_t type;
    uint32_t expected;
  };
  const Case cases[] = {
      {"clamp(3, 5, 1)", kAnimExprInt, 5},
      {"clamp(3.0, 5.0, 1.0)", kAnimExprFloat, FromFloat(5.0f)},
      {"clamp(7, 5, 1)", kAnimExprInt, 1},
      {"clamp(7.0, 5.0, 1.0)", kAnimExprFloat, FromFloat(5.0f)},
      {"normalize(7, 0, 4)", kAnimExprInt, 1},
      {"normalize(0 - 1, 0, 4)", kAnimExprInt, 0},
      {"normalize(3, 0, 4)", kAnimExprInt, 0},
      {"pow(0.0 - 8.0, 1.0)", kAnimExprFloat, FromFloat(0.0f)},
      {"pow(0.0 - 3.0, 2)", kAnimExprFloat, FromFloat(9.0f)},
      {"pow(2, 10)", kAnimExprFloat, FromFloat(1024.0f)},
      {"isbitset(8, 35)", kAnimExprInt, 1},
      {"int(0.0 - 2.9)", kAnimExprInt, FromInt(-2)},
      {"abs(0 - 2147483647 - 1)", kAnimExprInt, 0x80000000u},
      {"lerp(1.0, 3.0, 0.25)", kAnimExprFloat, FromFloat(1.5f)},
      {"max(a, b) - min(a, b)", kAnimExprInt, 2},
  };
  for (const Case& c : cases) {
    AnimExprCompileResult result;
    AnimExpr folded = world_.Compile(c.text, c.type, &result);
    ASSERT_EQ(result.error, 0) << c.text << ": " << result.FormatError().data();
    EXPECT_EQ(world_.Run(folded), c.expected) << c.text;
    // Without folding the machine computes the same at run time.
    AnimExprCompileOptions plain = world_.Options();
    // Folding works out constant calls while compiling, and without it the machine does so at run
    // time. The two paths have to agree, odd cases included.
    plain.fold = 0;
    EXPECT_EQ(world_.Run(world_.Compile(c.text, c.type, plain)), c.expected) << c.text;
  }
}

TEST_F(AnimExprCompilerTest, RefusesWhatTheMachineCannotRunSafely) {
  std::string locals;
  // Declares v0 to v31, each holding its own number, so reading v31 proves that the last of the 32
  // locals has a slot of its own.
  for (int i = 0; i < 32; ++i)
    locals += "int v" + std::to_string(i) + " = " + std::to_string(i) + ";";
  AnimExprCompileResult result;
  const AnimExpr last_local = world_.Compile(locals + "v31", kAnimExprInt, &result);
  ASSERT_EQ(result.error, 0) << result.FormatError().data();
  EXPECT_EQ(world_.Run(last_local), 31u);
  world_.Compile(locals + "int w = 1; w", kAnimExprInt, &result);
  EXPECT_EQ(result.error, kExprTooLong);
  // The error points at the name w, four characters past the start of "int w".
  EXPECT_EQ(result.position, static_cast<int32_t>(locals.size()) + 4);

  // 32 pending values fit the stack; a 33rd does not.
  auto chain = [](int values) {
    // Each x on the left waits on the stack while the parentheses to its right are worked out, so
    // chain(n) needs n cells. With x at 2 it sums to 2n: 64 for chain(32).
    std::string text = "x";
    for (int i = 1; i < values; ++i) text = "x + (" + text + ")";
    return text;
  };
  AnimExprCompileOptions plain = world_.Options();
  plain.fold = 0;
  const AnimExpr deepest = world_.Compile(chain(32), kAnimExprInt, plain, &result);
  ASSERT_EQ(result.error, 0) << result.FormatError().data();
  EXPECT_EQ(world_.Run(deepest), 64u);
  world_.Compile(chain(33), kAnimExprInt, plain, &result);
  EXPECT_EQ(result.error, kExprTooLong);

  // A call adds the callee's depth to what waits below it on the shared stack.
  AnimExprFunction deep;
  deep.expr = world_.Compile(chain(30), kAnimExprInt, plain, &result);
  // The two calls below count on exactly 30 cells, so the test stops if the depth is different.
  ASSERT_EQ(deep.expr.maxDepth, 30);
  deep.signature.name = "deep";
  deep.signature.resultType = kAnimExprInt;
  world_.control_template.functions.push_back(deep);
  // Two waiting values plus the callee's 30 make 32, which just fits, and the sum is 2 + 2 + 60 =
  // 64. One more waiting value makes 33 and is refused.
  EXPECT_EQ(world_.Run(world_.Compile("x + (x + deep())", kAnimExprInt, &result)), 64u);
  world_.Compile("x + (x + (x + deep()))", kAnimExprInt, &result);
  EXPECT_EQ(result.error, kExprTooLong);

  // 64 nested parentheses are allowed. The 65th, at character 64, is the one reported, and taking
  // one pair off makes the same text compile.
  const std::string nested = std::string(65, '(') + "1" + std::string(65, ')');
  world_.Compile(nested, kAnimExprInt, &result);
  EXPECT_EQ(result.error, kExprTooLong);
  EXPECT_EQ(result.position, 64);
  world_.Compile(nested.substr(1, nested.size() - 2), kAnimExprInt, &result);
  EXPECT_EQ(result.error, 0);

  // Code past a store page stops the compile.
  std::string sum = "x";
  // The terms are added from left to right, so only two values are on the stack at a time and the
  // depth limit is not what stops this text. It is the length: 301 reads and 300 additions.
  for (int i = 0; i < 300; ++i) sum += " + x";
  world_.Compile(sum, kAnimExprInt, &result);
  EXPECT_EQ(result.error, kExprTooLong);
}

}  // namespace
}  // namespace tsr
