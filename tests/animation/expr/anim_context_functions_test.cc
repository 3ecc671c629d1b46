// The context functions as expressions call them: commands, variable changes, events of the
// output, times, random numbers and the anim set, on a small world.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "animation/anim_definition_world.h"
#include "animation/animset/anim_set_instance.h"
#include "animation/animset/anim_set_template.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/expr/anim_context_functions.h"
#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_compile_result.h"
#include "support/worlds/anim_expr_world.h"

namespace tsr {
namespace {

using anim_expr::AsFloat;
using anim_expr::AsInt;
using anim_expr::FromFloat;
using anim_expr::FromInt;

// Runs expression texts through the compiler and the machine to check the functions that read the
// evaluation context. The fixture registers those functions before anything is compiled, then adds
// one command and three variables to the world and keeps their indices. A test first puts the
// world into a state, by activating the command, setting variables, adding output events or
// writing context times, and then evaluates a text through Run, Test or Float. Each call compiles
// afresh, while the world's state carries over between calls within a test. Cells are raw 32-bit
// values, so floats go in and out through FromFloat and AsFloat.
class AnimContextFunctionsTest : public ::testing::Test {
 protected:
  AnimContextFunctionsTest() {
    EXPECT_TRUE(RegisterAnimContextFunctions());
    fire_ = world_.AddCommand("fire");
    gear_ = world_.AddVariable("gear", kAnimVariableInt, 0);
    armed_ = world_.AddVariable("armed", kAnimVariableBool, 0);
    speed_ = world_.AddVariable("speed", kAnimVariableFloat, FromFloat(0.0f));
    world_.output.events = {events_, 4, 0};
  }

  // Compiles and runs a text and returns the raw result cell. A text that fails to compile is
  // reported here and not run; the marker value returned instead makes the caller's exact
  // comparison fail as well.
  uint32_t Run(const std::string& text, uint8_t type) {
    AnimExprCompileResult result;
    const AnimExpr expr = world_.Compile(text, type, &result);
    EXPECT_EQ(result.error, 0) << text;
    return result.error == 0 ? world_.Run(expr) : 0xDEADBEEFu;
  }
  bool Test(const std::string& text) { return Run(text, kAnimExprBool) != 0; }
  float Float(const std::string& text) { return AsFloat(Run(text, kAnimExprFloat)); }

  // Sets both updates at once, since the change functions look at the difference between the two
  // arrays. Values are raw cells, so a float has to be converted by the caller.
  void SetVariable(uint32_t index, uint32_t previous, uint32_t current) {
    world_.previous[index] = previous;
    world_.current[index] = current;
  }

  // Appends straight to the output list without a capacity check, so a test may add no more than
  // the four events that the storage holds.
  void AddOutputEvent(const char* name, float start, float end) {
    AnimOutputList<AnimOutputEvent>& events = world_.output.events;
    events.items[events.count++] = {AnimSystem::NameId(name), -1, 0, 0, {}, start, end};
  }

  test::AnimExprWorld world_;
  AnimOutputEvent events_[4];
  uint32_t fire_ = 0, gear_ = 0, armed_ = 0, speed_ = 0;
};

TEST_F(AnimContextFunctionsTest, CommandsReadTheirParametersOnlyWhileActive) {
  // Without an active command the int parameter reads as the smallest int, which can be told from
  // a plain 0, while the float parameter reads as 0.
  EXPECT_EQ(Run("GetCommandI(fire)", kAnimExprInt), 0x80000000u);
  EXPECT_EQ(Float("GetCommandF(fire)"), 0.0f);
  EXPECT_FALSE(Test("IsCommand(fire)"));
  EXPECT_FALSE(Test("IsAnyCommand()"));
  world_.Activate(fire_, 0x01020304, 2.5f);
  EXPECT_EQ(Run("GetCommandI(fire)", kAnimExprInt), 0x01020304u);
  // Of 0x01020304, a is 4, b is 3, c is 2 and d is 1.
  EXPECT_EQ(Run("GetCommandIb(fire)", kAnimExprInt), 3u);  // bytes a to d from the lowest
  EXPECT_EQ(Float("GetCommandF(fire)"), 2.5f);
  EXPECT_TRUE(Test("IsCommand(fire)"));
  EXPECT_TRUE(Test("IsAnyCommand()"));
}

TEST_F(AnimContextFunctionsTest, VariableChangesCompareTheLastTwoUpdates) {
  struct Case {
    const char* text;
    uint32_t variable;
    uint32_t previous, current;
    bool expected;
  };
  const uint32_t g = gear_, a = armed_, s = speed_;
  const Case kCases[] = {
      // Only in the update in which gear leaves 5.
      {"HasVariableChanged(gear, 5)", g, 5, 6, true},
      {"HasVariableChanged(gear, 5)", g, 6, 7, false},
      {"HasVariableChanged(gear, 5)", g, 5, 5, false},
      {"HasVariableChanged(gear)", g, 5, 6, true},
      // 7 stands for true.
      {"HasVariableChanged(armed, 7)", a, 1, 0, true},
      {"HasVariableChanged(armed, 7)", a, 0, 1, false},
      {"HasVariableChanged(gear, 1, 2)", g, 1, 2, true},
      {"HasVariableChanged(gear, 1, 2)", g, 0, 2, false},
      {"HasVariableChanged(speed, 0.5, 1.0)", s, FromFloat(0.5f), FromFloat(1.0f), true},
      {"HasVariableChanged(speed, 0.5)", s, FromFloat(0.5f), FromFloat(0.5f), false},
      {"HasVariableChangedTo(gear, 3)", g, 2, 3, true},
      {"HasVariableChangedTo(gear, 3)", g, 3, 3, false},
      {"HasVariableChangedTo(armed, 1)", a, 0, 1, true},
      {"HasVariableChangedTo(speed, 2.0)", s, FromFloat(1.0f), FromFloat(2.0f), true},
      {"HasAnyVariableChanged()", g, 4, 4, false},
      {"HasAnyVariableChanged()", g, 4, 5, true},
  };
  for (const Case& c : kCases) {
    // All three variables go back to unchanged before each row. Otherwise the speed change from
    // 1.0 to 2.0 would still be there when the first HasAnyVariableChanged row expects false.
    SetVariable(gear_, 0, 0);
    SetVariable(armed_, 0, 0);
    SetVariable(speed_, 0, 0);
    SetVariable(c.variable, c.previous, c.current);
    EXPECT_EQ(Test(c.text), c.expected) << c.text << " " << c.previous << "->" << c.current;
  }
}

TEST_F(AnimContextFunctionsTest, EventsOfTheOutputGiveDurationsAndWeights) {
  // Times are relative to the current step: the event began 0.25 ago and has 0.5 left, 0.75 in
  // all. With a blend-in of 0.5 it is 0.25 / 0.5, half way in; with a blend-out of 1.0 it has 0.5
  // / 1.0 left. Both give a weight of 0.5, and blend times of 0 give full weight.
  AddOutputEvent("hit", -0.25f, 0.5f);
  EXPECT_TRUE(Test("IsEvent(\"hit\")"));
  EXPECT_FLOAT_EQ(Float("GetEventDuration(\"hit\")"), 0.75f);
  EXPECT_FLOAT_EQ(Float("GetEventDuration(\"miss\")"), 0.0f);
  EXPECT_FLOAT_EQ(Float("GetEventWeight(\"hit\", 0.0, 0.0)"), 1.0f);
  EXPECT_FLOAT_EQ(Float("GetEventWeight(\"miss\", 0.0, 0.0)"), 0.0f);
  // Half into the blend-in (s(0.5) = 0.5), fully before the blend-out.
  EXPECT_FLOAT_EQ(Float("GetEventWeight(\"hit\", 0.5, 0.25)"), 0.5f);
  // A quarter left of a one-second blend-out: s(0.5).
  EXPECT_FLOAT_EQ(Float("GetEventWeight(\"hit\", 0.0, 1.0)"), 0.5f);
}

TEST_F(AnimContextFunctionsTest, TimesOfTheEvaluation) {
  // The upper time is the start of the tested window and the step reaches forward from it; whole
  // cycles are dropped, so 3.45 counts as 0.45.
  world_.context.upperTime = 3.45f;
  world_.context.lowerStep = 0.1f;
  EXPECT_TRUE(Test("UpperNTimePassed(0.5)"));  // 0.45 <= 0.5 < 0.55
  EXPECT_FALSE(Test("UpperNTimePassed(0.6)"));
  EXPECT_NEAR(Float("GetUpperNTime()"), 0.45f, 1e-5f);
  world_.context.upperTime = -0.25f;
  EXPECT_TRUE(Test("UpperNTimePassed(0.8)"));  // -0.25 wraps to 0.75
  // Reading the time does not wrap a negative value, although the passed test does.
  EXPECT_NEAR(Float("GetUpperNTime()"), -0.25f, 1e-6f);
  world_.context.upperTime = 2.95f;
  EXPECT_TRUE(Test("UpperNTimePassed(0.02)"));  // 0.95 .. 1.05 holds the next cycle's start

  // The lower time is the end of its window, which reaches back 1.05 steps: 2.05 - 0.105 is 1.945.
  // Hence 0.96 lies inside, before the cycle's end, and 0.5 does not.
  world_.context.lowerTime = 2.05f;
  // The step from 1.945 to 2.05 crossed the start of a cycle.
  EXPECT_TRUE(Test("LowerNTimePassed(0.0)"));
  EXPECT_TRUE(Test("LowerNTimePassed(0.96)"));
  EXPECT_FALSE(Test("LowerNTimePassed(0.5)"));
  world_.context.lowerTime = 0.05f;  // the first step: 1.05 phases before its end
  EXPECT_TRUE(Test("LowerNTimePassed(0.0)"));
  // The window runs from 1.395 to 1.5 with its end left out, so 0.45 has passed and 0.5 has not.
  // The upper window is the other way round and includes its start.
  world_.context.lowerTime = 1.5f;
  EXPECT_TRUE(Test("LowerNTimePassed(0.45)"));
  EXPECT_FALSE(Test("LowerNTimePassed(0.5)"));
  world_.context.stateTime = 1.5f;
  world_.context.lod = 3;
  EXPECT_EQ(Float("GetStateTime()"), 1.5f);
  EXPECT_EQ(Run("GetLOD()", kAnimExprInt), 3u);

  AnimExprCompileResult result;
  // The world's default options compile for use before the evaluation, where the lower time draws
  // a warning.
  world_.Compile("GetLowerTime()", kAnimExprFloat, &result);
  EXPECT_STREQ(result.warnings.data(),
               "Usage of post-eval function 'GetLowerTime' in pre-eval context.\n");
}

TEST_F(AnimContextFunctionsTest, TagsTakeOnlyConstantNames) {
  const AnimExpr tag = world_.Compile("IsTag(\"Moving\")", kAnimExprBool);
  // The name's id becomes the operand of a single instruction, so it has to be known while
  // compiling. A local variable is refused even when a constant was assigned to it.
  EXPECT_EQ(world_.Code(tag), (std::vector<uint8_t>{ITagIsSet, Halt}));
  EXPECT_EQ(world_.Data(tag), (std::vector<uint32_t>{FromInt(AnimSystem::NameId("Moving"))}));
  AnimExprCompileResult result;
  world_.Compile("string s = \"Moving\"; IsTag(s)", kAnimExprBool, &result);
  EXPECT_EQ(result.error, kExprWrongArgumentTypes);
}

TEST_F(AnimContextFunctionsTest, RandomNumbersFollowThePcg32Sequence) {
  // The generator seeded as the reference implementation seeds state 42, sequence 54; its
  // published first outputs.
  AnimRandomState* random = world_.context.stateStorage->GetRandomState();
  // The increment must be set before the first step, because both steps add it. The order is fixed
  // too: step from state 0, add the seed, step again; any other order gives a different sequence.
  random->increment = (54u << 1) | 1u;
  random->state = 0;
  random->state = random->state * 6364136223846793005ull + random->increment;
  random->state += 42;
  random->state = random->state * 6364136223846793005ull + random->increment;
  const uint32_t kOutputs[] = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu};
  for (uint32_t output : kOutputs) {
    // Each call uses up exactly one 32-bit output, so the order of the calls matters. The product
    // is exact as a double and is rounded once, on the way to float, which allows an exact
    // comparison.
    EXPECT_EQ(Float("Random01()"), static_cast<float>(output * 0x1p-32)) << std::hex << output;
  }
  // 100 percent must hit and 0 percent must miss whatever number is drawn; repeating it tries
  // several draws.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Run("RandomPerc(100.0)", kAnimExprInt), 1u);
    EXPECT_EQ(Run("RandomPerc(0.0)", kAnimExprInt), 0u);
  }
}

TEST_F(AnimContextFunctionsTest, SourceIdsReadTheInstancesAnimations) {
  test::AnimDefinitionWorld definitions;
  AnimCompileContext context;
  AnimSetTemplate compiled;
  ASSERT_TRUE(compiled.Build(
      *definitions.LoadText("AnimSetTemplateSource {\n Groups {\n"
                            "  AnimSetTemplateSource_AnimationGroup Walk {\n   Name \"Walk\"\n"
                            "   Animations {\n    \"fwd\"\n   }\n"
                            "   Columns {\n    \"Armed\" \"Rifle\"\n   }\n  }\n }\n}\n"),
      context));
  AnimSetInstance instance;
  instance.Build(*definitions.New("AnimSetInstanceSource"), compiled, context);
  // The slots hold the shared empty animation; give the Rifle one a length and an event.
  AnimData* rifle = instance.GetAnimation(1);
  ASSERT_NE(rifle, nullptr);
  // The slot is shared, so a changed length or event would show up wherever else the empty
  // animation is used. The copy is put back at the end, and the checks in between are EXPECT and
  // not ASSERT, so a failed one still reaches that line.
  AnimData saved = *rifle;
  rifle->length = 1.25f;
  AnimDataEvent step;
  step.name = AnimSystem::NameId("step");
  step.time = 0.5f;
  step.duration = 0.125f;
  rifle->events.push_back(step);

  const uint32_t columns[] = {1};
  world_.context.animSetInstance = &instance;
  // Column 1 for the only group, so "Walk.fwd" finds the same animation as "Walk.Rifle.fwd". The
  // context points to this local array and to the local instance, so both have to outlive the
  // expressions run below.
  world_.context.groupColumns = columns;
  EXPECT_EQ(Float("GetAnimationLength(\"Walk.Rifle.fwd\")"), 1.25f);
  EXPECT_EQ(Float("GetAnimationLength(\"Walk.fwd\")"), 1.25f);  // the group's column
  EXPECT_EQ(Float("GetEventTime(\"Walk.fwd\", \"step\")"), 0.5f);
  EXPECT_EQ(Float("GetEventDuration(\"Walk.fwd\", \"step\")"), 0.125f);
  EXPECT_EQ(Float("GetEventTime(\"Walk.fwd\", \"jump\")"), 0.0f);
  // An unknown group still compiles, since Run checks for errors, and its length reads as 0.
  EXPECT_EQ(Float("GetAnimationLength(\"Run.fwd\")"), 0.0f);
  *rifle = saved;
}

}  // namespace
}  // namespace tsr
