// The machine keeps its slot and blend records in the instance's storage while the states it
// evaluates take slots of their own: when those make the storage's pages grow, the machine's
// records move, and it must go on from their new place.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/statemachine/anim_node_state_machine.h"
#include "animation/stream/anim_command_stream.h"
#include "support/worlds/anim_expr_world.h"

namespace tsr {
namespace {

// A leaf that takes a large slot on every evaluation when `grow` is set, so that the first page
// doubles a few times inside the machine's update.
class SlotTakingLeaf : public AnimNode {
 public:
  explicit SlotTakingLeaf(bool grow) : grow_(grow) {}
  void Evaluate(AnimEvalContext& context) override {
    if (!grow_) return;
    const int16_t handle = context.stateStorage->AllocateState(AnimGraphControl::kMaxSlotSize);
    if (void* slot = context.stateStorage->LocateState(handle)) {
      std::memset(slot, 0xA5, AnimGraphControl::kMaxSlotSize);
    }
  }

 private:
  bool grow_;
};

struct BlendRecord {
  float weight;
  uint8_t flags;
  bool operator==(const BlendRecord&) const = default;
};

// Two states A and B, "go == 1" leads to B and "go == 0" back, in blends of 0.3 s.
class TwoStateMachine {
 public:
  explicit TwoStateMachine(bool leaves_grow) {
    exprs_.AddVariable("go", kAnimVariableInt);
    graph_.controlTemplate = exprs_.control_template;
    machine_ = graph_.MakeNode<AnimNodeStateMachine>();
    for (int i = 0; i < 2; ++i) {
      auto* state = graph_.MakeNode<AnimNodeState>();
      state->child = graph_.AddNode(graph_.MakeNode<SlotTakingLeaf>(leaves_grow));
      machine_->stateNodes.push_back(graph_.AddNode(state));
      machine_->startConditions.emplace_back(kAnimExprInt);
    }
    const char* conditions[] = {"go == 1", "go == 0"};
    for (int16_t from = 0; from < 2; ++from) {
      StateMachineTransition& t = machine_->transitions.emplace_back();
      t.from = from;
      t.to = static_cast<int16_t>(1 - from);
      t.blendFunction = 0;
      t.condition = exprs_.Compile(conditions[from], kAnimExprInt);
      t.duration = exprs_.Compile("0.3", kAnimExprFloat);
    }
    machine_->FinishTransitions();
    graph_.AddNode(machine_);
    control_.controlTemplate = &graph_.controlTemplate;
    control_.currentValues = &value_;
    control_.previousValues = &value_;
    control_.variableCount = 1;
    stream_.Init(4096);
  }

  std::vector<BlendRecord> Update(uint32_t go) {
    value_ = go;
    stream_.Restart();
    AnimEvalContext context;
    context.graph = &graph_;
    context.stateStorage = &control_;
    context.commands = &stream_;
    context.deltaTime = context.globalDeltaTime = 0.1f;
    context.stateHandle = handle_;
    context.EvaluateNode(machine_);
    handle_ = context.returnedState;
    control_.ReclaimUnusedStates();
    std::vector<BlendRecord> blends;
    AnimCommandReader reader(stream_);
    for (const uint8_t* header = reader.Next(); header != nullptr; header = reader.Next()) {
      if (AnimCommandStream::TypeOf(header) != Blend) continue;
      BlendRecord& blend = blends.emplace_back();
      std::memcpy(&blend.weight, header + 8, sizeof(float));
      blend.flags = header[12];
    }
    return blends;
  }

  uint32_t Generation() const { return control_.LayoutGeneration(); }

 private:
  test::AnimExprWorld exprs_;
  AnimCompiledGraph graph_;
  AnimNodeStateMachine* machine_ = nullptr;
  AnimGraphControl control_;
  AnimCommandStream stream_;
  uint32_t value_ = 0;
  int16_t handle_ = -1;
};

TEST(StateMachineStorageTest, BlendsGoOnWhenTheStatesMakeTheStorageMove) {
  TwoStateMachine plain(false);
  TwoStateMachine growing(true);
  // Back and forth faster than a blend ends, so that several blend records are alive while the
  // leaves' slots make the pages move under them.
  const uint32_t schedule[] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
  bool moved = false;
  for (uint32_t go : schedule) {
    const uint32_t before = growing.Generation();
    const std::vector<BlendRecord> expected = plain.Update(go);
    EXPECT_EQ(growing.Update(go), expected) << "go " << go;
    moved = moved || growing.Generation() != before;
  }
  EXPECT_TRUE(moved);
}

TEST(AnimGraphControlGenerationTest, ChangesWhenAPageGrowsAndAnAttachmentReportsTheHosts) {
  AnimGraphControl host;
  IAnimGraphControlAttachment attachment(&host);
  const uint32_t start = host.LayoutGeneration();
  // The first slots fit the storage's own first block: nothing moves.
  ASSERT_GE(host.AllocateState(16), 0);
  EXPECT_EQ(host.LayoutGeneration(), start);
  uint32_t grown = start;
  for (int i = 0; i < 8 && grown == start; ++i) {
    ASSERT_GE(attachment.AllocateState(AnimGraphControl::kMaxSlotSize), 0);
    grown = host.LayoutGeneration();
  }
  EXPECT_NE(grown, start);
  EXPECT_EQ(attachment.LayoutGeneration(), grown);
}

}  // namespace
}  // namespace tsr
