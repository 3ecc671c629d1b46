// The state machine: definitions compiled from graph files, then run update by update with the
// graph's variables changing; the Blend commands and the machine's slot show what it did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "animation/anim_definition_world.h"
#include "animation/compile/anim_compile_context.h"
#include "animation/compile/anim_graph_compile.h"
#include "animation/compile/test_node_classes.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/statemachine/anim_node_state_machine.h"
#include "animation/statemachine/state_machine_classes.h"
#include "animation/stream/anim_command_stream.h"
#include "support/process/capture_log.h"

namespace tsr {
namespace {

struct BlendCommand {
  float weight;
  uint8_t flags;
};

// The state stays -1 when the machine's slot can't be located after the update, so that case isn't
// confused with state 0.
struct Update {
  int16_t state = -1;
  std::vector<BlendCommand> blends;
};

std::string State(const std::string& name, const std::string& child,
                  const std::string& extra = "") {
  return "AnimSrcNodeState " + name + " {\n Child \"" + child + "\"\n" + extra + "}\n";
}

// An empty from makes an any-state transition. Every transition is given the name T, so only its
// end states tell one from another in messages. Duration and Condition are expressions, which is
// why they are passed as text, such as "gear > 0".
std::string Transition(const std::string& from, const std::string& to, const std::string& condition,
                       const std::string& duration = "0.3", const std::string& extra = "") {
  return "AnimSrcNodeTransition T {\n FromState \"" + from + "\"\n ToState \"" + to +
         "\"\n Duration \"" + duration + "\"\n Condition \"" + condition + "\"\n BlendFn 0\n" +
         extra + "}\n";
}

// A graph file of four leaves A to D and the machine Locomotion.
std::string MachineFile(const std::string& states, const std::string& transitions) {
  return "AnimSrcGraphFile {\n Sheets {\n  AnimSrcGraphSheet Main {\n   Nodes {\n"
         "TestLeaf A {\n}\nTestLeaf B {\n}\nTestLeaf C {\n}\nTestLeaf D {\n}\n"
         "AnimSrcNodeStateMachine Locomotion {\n states {\n" +
         states + "}\n transitions {\n" + transitions + "}\n}\n   }\n  }\n }\n}\n";
}

// One compiled graph and one instance of it; a test that wants several builds several.
class MachineRun {
 public:
  MachineRun() {
    context_.keepMessages = 1;
    stream_.Init(4096);
    output_.mainPathTags = {main_tags_, 8, 0};
    output_.otherTags = {other_tags_, 8, 0};
  }

  // Compiles the fixture graph over `file` (the fixture graph file when empty).
  bool Compile(const std::string& file = "") {
    RefPtr<BaseContainer> graph = world_.LoadFixture("state_machine.agr");
    // The callback supplies the graph file, whatever name is asked for. loaded_ keeps a reference
    // to it after the callback has returned.
    const bool ok = CompileAnimGraph(
        *graph, compiled_, context_, nullptr, [&](const ResourceName&) -> RefPtr<BaseContainer> {
          loaded_ = file.empty() ? world_.LoadFixture("state_machine.agf") : world_.LoadText(file);
          return loaded_;
        });
    // The instance is bound even after a failed compile. Current and previous values share one
    // array, so a variable never appears to have changed since the last update. The count of 2
    // covers speed at index 0 and gear at index 1.
    control_.controlTemplate = &compiled_.controlTemplate;
    control_.currentValues = values_;
    control_.previousValues = values_;
    control_.variableCount = 2;
    return ok;
  }

  AnimNodeStateMachine* Machine() {
    return static_cast<AnimNodeStateMachine*>(
        compiled_.GetNode(compiled_.FindNodeByName("Locomotion")));
  }

  // Values are stored as 32-bit words: a float goes in by its bits, so 1.0 isn't turned into the
  // integer 1, while gear is converted directly.
  void SetSpeed(float speed) { std::memcpy(&values_[0], &speed, sizeof(speed)); }
  void SetGear(int32_t gear) { values_[1] = static_cast<uint32_t>(gear); }

  // Runs one update of the machine: the stream and tag counts are emptied, a new context gets the
  // handle kept from the last update, and the returned handle is kept for the next. Without that
  // handle the machine would start over in its first state each time.
  Update Step(float delta_time = 0.1f) {
    stream_.Restart();
    output_.mainPathTags.count = output_.otherTags.count = 0;
    AnimEvalContext context;
    context.graph = &compiled_;
    context.stateStorage = &control_;
    context.commands = &stream_;
    context.output = &output_;
    context.mainPath = 1;
    context.deltaTime = context.globalDeltaTime = delta_time;
    context.stateHandle = handle_;
    context.EvaluateNode(Machine());
    handle_ = context.returnedState;
    Update update;
    // The slot is read before reclaiming, and its pointer isn't kept, since slots can move when
    // the storage grows.
    const auto* slot = static_cast<const StateMachineSlot*>(control_.LocateState(handle_));
    if (slot != nullptr) update.state = slot->currentState;
    control_.ReclaimUnusedStates();
    AnimCommandReader reader(stream_);
    for (const uint8_t* command = reader.Next(); command != nullptr; command = reader.Next()) {
      if (AnimCommandStream::TypeOf(command) != Blend) continue;
      BlendCommand blend;
      std::memcpy(&blend.weight, command + 8, sizeof(blend.weight));
      blend.flags = command[12];
      update.blends.push_back(blend);
    }
    return update;
  }

  std::string Messages(const std::vector<AnimCompileMessage>& list) {
    std::string text;
    for (const AnimCompileMessage& m : list) text += std::string(m.message.c_str()) + "\n";
    return text;
  }

  // node_classes_ is built from the registry of world_, so world_ must be declared first; it is
  // then also destroyed after it.
  test::AnimDefinitionWorld world_;
  test::TestNodeClasses node_classes_{world_.walk().registry()};
  RefPtr<BaseContainer> loaded_;
  AnimCompiledGraph compiled_;
  AnimCompileContext context_{nullptr};
  AnimGraphControl control_;
  uint32_t values_[2] = {};
  AnimCommandStream stream_;
  AnimEvalOutput output_;
  int32_t main_tags_[8] = {};
  int32_t other_tags_[8] = {};
  int16_t handle_ = -1;
};

// The fixture is itself one run. A test with several cases makes a fresh MachineRun for each, so
// that no handle, variable or message carries over.
class StateMachineTest : public ::testing::Test, public MachineRun {};

TEST_F(StateMachineTest, IdleBlendsIntoWalkWhenSpeedRises) {
  ASSERT_TRUE(Compile()) << Messages(context_.errors);
  const Update first = Step();
  EXPECT_EQ(first.state, 0);
  EXPECT_TRUE(first.blends.empty());

  SetSpeed(1.0f);
  const Update second = Step();
  EXPECT_EQ(second.state, 1);
  ASSERT_EQ(second.blends.size(), 1u);
  // Started at 0.1 and stepped once more in the same update: 0.2 of 0.3 gone.
  EXPECT_NEAR(second.blends[0].weight, 1.0f - 0.2f / 0.3f, 1e-5f);
  EXPECT_EQ(second.blends[0].flags, 0x33);

  // A further 0.1 brings the blend to its full 0.3, so it is dropped and the new state stands
  // alone.
  const Update third = Step();
  EXPECT_EQ(third.state, 1);
  EXPECT_TRUE(third.blends.empty());
}

TEST_F(StateMachineTest, TheLastTrueStartConditionPicksTheFirstState) {
  const struct {
    int32_t gear;
    int16_t state;
  } kCases[] = {{3, 2}, {1, 1}, {0, 0}};
  // Gear 3 makes both conditions true and the later state wins, which gives 2; gear 1 satisfies
  // only S1; at gear 0 neither holds and the machine falls back to state 0.
  for (const auto& c : kCases) {
    MachineRun fresh;
    ASSERT_TRUE(fresh.Compile(MachineFile(State("S0", "A") +
                                              State("S1", "B", "StartCondition \"gear > 0\"\n") +
                                              State("S2", "C", "StartCondition \"gear > 2\"\n"),
                                          "")));
    fresh.SetGear(c.gear);
    EXPECT_EQ(fresh.Step().state, c.state) << "gear " << c.gear;
  }
}

TEST_F(StateMachineTest, AnyStateTransitionsWaitForTheSecondUpdate) {
  // The condition is always true, so only the rule that a first update ignores any-state
  // transitions keeps S0 current in the first step.
  ASSERT_TRUE(Compile(MachineFile(State("S0", "A") + State("S1", "B"), Transition("", "S1", "1"))));
  EXPECT_EQ(Step().state, 0);
  EXPECT_EQ(Step().state, 1);
}

TEST_F(StateMachineTest, PassThroughStatesChainAtMostThreeTransitionsAnUpdate) {
  const std::string pass = "PassThrough 1\n";
  ASSERT_TRUE(
      Compile(MachineFile(State("S0", "A") + State("S1", "B", pass) + State("S2", "C", pass) +
                              State("S3", "D", pass) + State("S4", "A"),
                          Transition("S0", "S1", "gear > 0") + Transition("S1", "S2", "1") +
                              Transition("S2", "S3", "1") + Transition("S3", "S4", "1"))));
  EXPECT_EQ(Step().state, 0);
  SetGear(1);
  // S0 to S1, S1 to S2 and S2 to S3 use up the three transitions, each starting a 0.3 s blend. The
  // condition from S3 to S4 is true as well but waits for the next update.
  const Update chained = Step();
  EXPECT_EQ(chained.state, 3);
  EXPECT_EQ(chained.blends.size(), 3u);
  EXPECT_EQ(Step().state, 4);
}

TEST_F(StateMachineTest, ReenteringDecidesWhetherAStateMayBeEnteredAgain) {
  // S0 -> S1 at once; then a transition back to S0 (still blending out) and one to S1 itself.
  const struct {
    const char* reentering;
    int16_t state;
    size_t blends;
  } kCases[] = {
      {"0", 1, 1},  // Forbidden: neither
      {"1", 0, 2},  // Blendout Only: back to S0, not into S1 itself
      {"2", 1, 2},  // Allowed: S1 to itself comes first by priority
  };
  for (const auto& c : kCases) {
    MachineRun fresh;
    const std::string extra = std::string("Reentering ") + c.reentering + "\n";
    ASSERT_TRUE(fresh.Compile(
        MachineFile(State("S0", "A") + State("S1", "B"),
                    Transition("S0", "S1", "1", "1") +
                        Transition("S1", "S1", "gear > 0", "1", extra + "Priority -1\n") +
                        Transition("S1", "S0", "gear > 0", "1", extra))));
    // Two updates of 0.1 s leave the 1 s blend from S0 to S1 far from its end. S0 is therefore
    // still blending out when gear opens the other two transitions in the third update, and that
    // first blend is the one counted in every case.
    fresh.Step();
    fresh.Step();
    fresh.SetGear(1);
    const Update update = fresh.Step();
    EXPECT_EQ(update.state, c.state) << "reentering " << c.reentering;
    EXPECT_EQ(update.blends.size(), c.blends) << "reentering " << c.reentering;
  }
}

TEST_F(StateMachineTest, AnEleventhBlendDropsTheOldest) {
  // Toggles between two states every update with long blends.
  ASSERT_TRUE(Compile(
      MachineFile(State("S0", "A") + State("S1", "B"),
                  Transition("S0", "S1", "1", "100") + Transition("S1", "S0", "1", "100"))));
  Step();
  size_t most = 0;
  // Each update starts a 100 s blend and none can end within these few updates of 0.1 s, so only
  // the cap holds the count down. States are entered again while still blending out, which works
  // because a transition's reentering is Allowed by default.
  for (int i = 0; i < 14; ++i) most = std::max(most, Step().blends.size());
  EXPECT_EQ(most, kAnimMaxStateBlends);
}

TEST_F(StateMachineTest, AnInstantSwitchBetweenStatesOfOneTimedChildKeepsItsSlot) {
  const std::string timed = "TimeStorage 1\n";
  ASSERT_TRUE(Compile(MachineFile(State("S0", "A", timed) + State("S1", "A", timed),
                                  Transition("S0", "S1", "gear > 0", "0"))));
  Step();
  const int16_t child_slot =
      static_cast<const StateMachineSlot*>(control_.LocateState(handle_))->subtreeHandle;
  // Rules out that the comparison below passes merely because both handles are -1.
  ASSERT_NE(child_slot, -1);
  SetGear(1);
  const Update update = Step();
  EXPECT_EQ(update.state, 1);
  EXPECT_TRUE(update.blends.empty());
  EXPECT_EQ(static_cast<const StateMachineSlot*>(control_.LocateState(handle_))->subtreeHandle,
            child_slot);
}

TEST_F(StateMachineTest, APostEvalTransitionEvaluatesTheNewStateAtOnce) {
  ASSERT_TRUE(Compile(MachineFile(State("S0", "A") + State("S1", "B"),
                                  Transition("S0", "S1", "gear > 0", "0.4", "PostEval 1\n"))));
  Step();
  SetGear(1);
  const Update update = Step();
  EXPECT_EQ(update.state, 1);
  ASSERT_EQ(update.blends.size(), 1u);
  // One delta of 0.1 has gone out of 0.4, giving 0.25, where an ordinary transition takes two
  // steps in its first update. The weight here is the part that has passed, while the ordinary one
  // reports the part that is left.
  EXPECT_NEAR(update.blends[0].weight, 0.1f / 0.4f, 1e-6f);
  EXPECT_EQ(update.blends[0].flags, 0x33);
}

TEST_F(StateMachineTest, ANaNOrNegativeDurationSwitchesWithoutABlend) {
  // The division gives NaN, which compares false with everything, so a plain test for a duration
  // of 0 or less wouldn't catch it. The state must still change, though no blend is started.
  for (const char* duration : {"0.0 / 0.0", "-1"}) {
    MachineRun fresh;
    ASSERT_TRUE(fresh.Compile(MachineFile(State("S0", "A") + State("S1", "B"),
                                          Transition("S0", "S1", "gear > 0", duration))));
    fresh.Step();
    fresh.SetGear(1);
    EXPECT_EQ(fresh.Step().blends.size(), 0u) << duration;
    const Update later = fresh.Step();
    EXPECT_EQ(later.state, 1);
    EXPECT_TRUE(later.blends.empty()) << duration;
  }
}

TEST_F(StateMachineTest, CompileErrorsNameTheMachineAndTheTransition) {
  EXPECT_FALSE(Compile(MachineFile("", "")));
  EXPECT_NE(Messages(context_.errors).find("State machine contains no states."), std::string::npos);

  MachineRun links;
  bool compiled = true;
  const std::string log = test::CaptureLog([&] {
    compiled = links.Compile(MachineFile(
        State("S0", "A"), Transition("Nowhere", "S0", "1") + Transition("S0", "Gone", "1")));
  });
  EXPECT_FALSE(compiled);
  EXPECT_NE(log.find("Invalid transitions in anim state machine were removed"), std::string::npos);
  // Errors come one per broken link in file order, and a missing state is still named by its link
  // text. The warning comes once for both.
  EXPECT_EQ(Messages(links.context_.errors),
            "Invalid 'From' link\n in transition Nowhere->S0.\n"
            "Invalid 'To' link\n in transition S0->Gone.\n");
  EXPECT_EQ(Messages(links.context_.warnings),
            "Invalid transitions in anim state machine were removed\n");
  // Only valid targets remain to run.
  for (const StateMachineTransition& t : links.Machine()->transitions) EXPECT_EQ(t.to, 0);
}

TEST_F(StateMachineTest, StatesCompileTheirChildAndTimeStorage) {
  ASSERT_FALSE(Compile(MachineFile(State("S0", "") + State("S1", "B", "TimeStorage 4\n"), "")));
  EXPECT_NE(Messages(context_.warnings).find("Link to child node is unset"), std::string::npos);
  auto* s0 = static_cast<AnimNodeState*>(compiled_.GetNode(Machine()->stateNodes[0]));
  // An unset link compiles to index 0, not -1, so the child index alone doesn't show that the link
  // was unset.
  EXPECT_EQ(s0->child, 0);
  EXPECT_NE(Messages(context_.errors).find("Node is invalid."), std::string::npos);
  EXPECT_EQ(compiled_.FindNodeByName("Locomotion.S1"), Machine()->stateNodes[1]);

  RefPtr<BaseContainer> state = world_.New("AnimSrcNodeState");
  auto* node = ItemCast<AnimSrcNode>(state.Get());
  EXPECT_TRUE(node->SetChild(0, "Walk"));
  // A state has a single child slot: index 1 is refused and the child set at index 0 stays as it
  // was.
  EXPECT_FALSE(node->SetChild(1, "Run"));
  EXPECT_STREQ(node->GetChild(0), "Walk");
}

TEST_F(StateMachineTest, ANewTransitionReadsLinearAllowedPriorityZeroAndAllMotionParts) {
  RefPtr<BaseContainer> transition = world_.New("AnimSrcNodeTransition");
  // The option texts "Linear" and "Allowed" are declared as their values.
  EXPECT_EQ(transition->GetInt(AnimSrcNodeTransitionClass::blend_fn_index), 0);
  EXPECT_EQ(transition->GetInt(AnimSrcNodeTransitionClass::reentering_index), 2);
  EXPECT_EQ(transition->GetInt(AnimSrcNodeTransitionClass::priority_index), 0);
  // 51 is 0x33, the number the blend tests above read from the flags byte of a Blend command.
  EXPECT_EQ(transition->GetFlags(AnimSrcNodeTransitionClass::motion_vec_blend_index), 51u);
}

// The fixed seed gives the same 200 transitions on each run, with from between -1 and 4 and
// priority between 0 and 4, so many keys are equal.
TEST(StateTransitionSortTest, OrdersByPhaseThenStateThenPriority) {
  std::mt19937 random(7);
  std::vector<StateMachineTransition> items(200);
  for (StateMachineTransition& t : items) {
    t.postEval = random() % 2;
    // The remainder is made an int before 1 is subtracted; in unsigned arithmetic 0 - 1 would wrap
    // to a large number.
    t.from = static_cast<int16_t>(static_cast<int>(random() % 6) - 1);
    t.priority = static_cast<uint16_t>(random() % 5);
  }
  SortStateTransitions(items);
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return a.SortKey() < b.SortKey();
  }));
  // Any-state transitions come after every state's own, within their phase.
  const auto first_post =
      std::find_if(items.begin(), items.end(), [](auto& t) { return t.postEval; });
  ASSERT_NE(first_post, items.begin());
  EXPECT_EQ(std::prev(first_post)->from, -1);
}

// Transitions of one state with one priority are tried in the order the sort leaves them; that
// order is pinned here so that a change of sort shows up as a change of behaviour.
TEST(StateTransitionSortTest, EqualKeysEndInAPinnedOrder) {
  const struct {
    std::vector<uint16_t> priorities;
    std::vector<uint32_t> order;
  } kCases[] = {
      {{1, 0, 1, 1, 0, 1}, {1, 4, 3, 2, 5, 0}},
      {{2, 1, 2, 0, 1, 2, 1, 0, 2, 1, 0, 2}, {3, 10, 7, 4, 9, 6, 1, 11, 8, 2, 0, 5}},
  };
  // In the first case items 1 and 4 have priority 0 and lead; items 0, 2, 3 and 5 have priority 1
  // and come out as 3, 2, 5, 0. Equal keys therefore don't keep the order they were given in, and
  // definitionIndex is what reveals it.
  for (const auto& c : kCases) {
    std::vector<StateMachineTransition> items(c.priorities.size());
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].from = 0;
      items[i].priority = c.priorities[i];
      items[i].definitionIndex = static_cast<uint32_t>(i);
    }
    SortStateTransitions(items);
    std::vector<uint32_t> order;
    for (const StateMachineTransition& t : items) order.push_back(t.definitionIndex);
    EXPECT_EQ(order, c.order) << c.priorities.size();
  }
}

}  // namespace
}  // namespace tsr
