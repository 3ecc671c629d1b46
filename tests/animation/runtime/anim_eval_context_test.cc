/*
 * Checks how an evaluation context hands time to a child node and collects its results, then how
 * node references resolve and how state slots are allocated, found and reclaimed. The context
 * tests share a fixture in which a probe leaf is the graph's node 0: a test sets fields on the
 * context, evaluates a child and compares what the probe saw with what the context holds
 * afterwards. State passes from one evaluation to the next only when the test copies returnedState
 * into stateHandle. The reference and storage tests build their own graphs and storages and use no
 * context.
 */
#include "animation/runtime/anim_eval_context.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstring>

#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/runtime/anim_node_ref.h"
#include "animation/stream/anim_command_stream.h"

namespace tsr {
namespace {

// A leaf that records the time block it was handed and answers with set results.
class ProbeNode : public AnimNode {
 public:
  // The time block is recorded during the call because the caller restores its own values
  // afterwards. With both flags off nothing is written to the context, so a test can observe the
  // results it falls back on, such as a step of 0.
  void Evaluate(AnimEvalContext& context) override {
    seen_upper = context.upperTime;
    seen_delta = context.deltaTime;
    seen_state = context.stateHandle;
    seen_normalized = context.normalizedTime;
    if (report_step) context.lowerStep = step;
    if (report_results) {
      context.lowerTime = 42.0f;
      context.remainingTime = 3.0f;
      context.returnedState = 7;
    }
  }
  float seen_upper = 0, seen_delta = 0;
  int16_t seen_state = 0;
  uint8_t seen_normalized = 0;
  bool report_step = false;
  bool report_results = false;
  float step = 0;
};

// The context holds raw pointers to the graph, storage, stream and output, so context_ is declared
// after all of them.
class AnimEvalContextTest : public testing::Test {
 protected:
  AnimEvalContextTest() {
    graph_ = RefPtr<AnimCompiledGraph>(new AnimCompiledGraph());
    // The graph frees the node together with itself, so probe_ is a plain pointer that lives as
    // long as graph_. Being added first gives it index 0, the child the timed tests ask for.
    probe_ = graph_->MakeNode<ProbeNode>();
    graph_->AddNode(probe_);
    stream_.Init(256);
    context_.graph = graph_.Get();
    context_.stateStorage = &storage_;
    context_.commands = &stream_;
    context_.output = &output_;
  }

  float FloatAt(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
  }

  RefPtr<AnimCompiledGraph> graph_;
  ProbeNode* probe_;
  AnimGraphControl storage_;
  AnimCommandStream stream_;
  AnimEvalOutput output_;
  AnimEvalContext context_;
};

TEST_F(AnimEvalContextTest, TagsGoOnceIntoTheListOfThePath) {
  int32_t main_tags[3] = {};
  int32_t other_tags[1] = {};
  // Each list is an array, its capacity and its count. A capacity of 0 for other_tags means that a
  // tag sent there has to be dropped.
  output_.mainPathTags = {main_tags, 3, 0};
  output_.otherTags = {other_tags, 0, 0};

  ProbeNode untagged;
  untagged.tags[1] = 5;  // ignored: the first entry ends the list
  context_.mainPath = 1;
  context_.PrepareEvaluate(untagged);
  EXPECT_EQ(output_.mainPathTags.count, 0u);

  // The 1 at index 2 repeats the first entry and is skipped, so this node adds 1, 2 and 3 and
  // fills the list exactly. Evaluating it a second time adds nothing.
  ProbeNode tagged;
  tagged.tags[0] = 1;
  tagged.tags[1] = 2;
  tagged.tags[2] = 1;
  tagged.tags[3] = 3;
  context_.PrepareEvaluate(tagged);
  context_.PrepareEvaluate(tagged);
  ProbeNode more;
  more.tags[0] = 4;
  context_.PrepareEvaluate(more);  // the list is full: dropped
  EXPECT_EQ(output_.mainPathTags.count, 3u);
  EXPECT_EQ(main_tags[0], 1);
  EXPECT_EQ(main_tags[1], 2);
  EXPECT_EQ(main_tags[2], 3);

  context_.mainPath = 0;
  context_.PrepareEvaluate(tagged);
  EXPECT_EQ(output_.otherTags.count, 0u);
}

// Without a slot the time begins at startTime, not at the caller's upperTime of 9. The child is
// shown the time before the step, 1.5, and the context reports the time after it, 1.5 + 0.25 =
// 1.75. The -1 seen by the probe means that the child has no slot yet, although the timing takes
// one of its own.
TEST_F(AnimEvalContextTest, RealTimeStartsAFreshSlotAtTheStartTime) {
  context_.startTime = 1.5f;
  context_.upperTime = 9.0f;
  context_.deltaTime = 0.25f;
  context_.EvaluateChildTimed(nullptr, 0, kTimeReal);
  EXPECT_FLOAT_EQ(probe_->seen_upper, 1.5f);
  EXPECT_FLOAT_EQ(probe_->seen_delta, 0.25f);
  EXPECT_EQ(probe_->seen_state, -1);
  EXPECT_FLOAT_EQ(context_.lowerTime, 1.75f);
  EXPECT_EQ(context_.lowerStep, -FLT_MAX);
  const int16_t own = context_.returnedState;
  ASSERT_GE(own, 0);
  // The caller's time block is back as it was.
  EXPECT_FLOAT_EQ(context_.upperTime, 9.0f);

  // Handing the returned slot back resumes the stored time: 1.75 goes in and 2.0 comes out, and
  // startTime isn't applied again.
  context_.stateHandle = own;
  context_.EvaluateChildTimed(nullptr, 0, kTimeReal);
  EXPECT_FLOAT_EQ(probe_->seen_upper, 1.75f);
  EXPECT_FLOAT_EQ(context_.lowerTime, 2.0f);
  EXPECT_EQ(context_.returnedState, own);
}

// In this mode the time advances by the step the child reports. The probe reports none at first,
// so the step counts as 0 and the time stays at 0.5.
TEST_F(AnimEvalContextTest, NormalizedTimeStandsStillWithoutAStep) {
  context_.startTime = 0.5f;
  context_.EvaluateChildTimed(nullptr, 0, kTimeNormalized);
  EXPECT_EQ(probe_->seen_normalized, 1);
  EXPECT_FLOAT_EQ(probe_->seen_upper, 0.5f);
  EXPECT_FLOAT_EQ(context_.lowerStep, 0.0f);
  EXPECT_FLOAT_EQ(context_.lowerTime, 0.5f);
  EXPECT_EQ(context_.normalizedTime, 0);

  AnimCommandReader reader(stream_);
  const uint8_t* push = reader.Next();
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(AnimCommandStream::TypeOf(push), TimePush);
  // The payload starts after 8 header bytes, which hold the link and type in the first four and
  // the debug id in the next four.
  EXPECT_FLOAT_EQ(FloatAt(push + 8), 0.5f);
  EXPECT_FLOAT_EQ(FloatAt(push + 12), 0.0f);
  const uint8_t* pop = reader.Next();
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(AnimCommandStream::TypeOf(pop), TimePop);
  EXPECT_EQ(reader.Next(), nullptr);

  // With a step the time moves and the step is reported.
  probe_->report_step = true;
  probe_->step = 0.25f;
  context_.stateHandle = context_.returnedState;
  context_.EvaluateChildTimed(nullptr, 0, kTimeNormalized);
  EXPECT_FLOAT_EQ(probe_->seen_upper, 0.5f);
  EXPECT_FLOAT_EQ(context_.lowerTime, 0.75f);
  EXPECT_FLOAT_EQ(context_.lowerStep, 0.25f);
}

// The child runs on the context's global time with normalizedTime cleared, whatever the caller's
// own block says. Its 42, 3 and 7 come back unchanged: no time is computed from 12.0 + 0.5, and
// the handle returned is the child's own.
TEST_F(AnimEvalContextTest, GlobalTimePassesTheChildsResultsThrough) {
  probe_->report_results = true;
  context_.globalTime = 12.0f;
  context_.globalDeltaTime = 0.5f;
  context_.normalizedTime = 1;
  context_.upperTime = 0.3f;
  context_.EvaluateChildTimed(nullptr, 0, kTimeGlobal);
  EXPECT_FLOAT_EQ(probe_->seen_upper, 12.0f);
  EXPECT_FLOAT_EQ(probe_->seen_delta, 0.5f);
  EXPECT_EQ(probe_->seen_normalized, 0);
  EXPECT_FLOAT_EQ(context_.lowerTime, 42.0f);
  EXPECT_FLOAT_EQ(context_.remainingTime, 3.0f);
  EXPECT_EQ(context_.returnedState, 7);
  EXPECT_FLOAT_EQ(context_.upperTime, 0.3f);
  EXPECT_EQ(context_.normalizedTime, 1);
}

// The id sits in bytes 4 to 7 of the command. The record's 0x80000005 arrives as 5, so its top bit
// is not part of what is written.
TEST_F(AnimEvalContextTest, DebugIdGoesIntoEveryCommand) {
  AnimDebugRecord debug{0x80000005u};
  context_.debugInfo = &debug;
  uint8_t* command = context_.AppendCommand(Blend, 16);
  uint32_t id;
  std::memcpy(&id, command + 4, sizeof(id));
  EXPECT_EQ(id, 5u);
  EXPECT_EQ(AnimCommandStream::TypeOf(command), Blend);
}

// A state linked to itself would recurse without end, so the context cuts it off by depth. The cut
// is counted once, and an EmptyPose command stands in for the missing pose.
TEST_F(AnimEvalContextTest, CyclicLinksStopAtTheDepthCap) {
  auto* state = graph_->MakeNode<AnimNodeState>();
  graph_->AddNode(state);
  state->child = state->runtimeIndex;  // a state whose child is itself
  context_.EvaluateChild(state->runtimeIndex);
  EXPECT_EQ(context_.truncatedEvaluations, 1u);
  AnimCommandReader reader(stream_);
  const uint8_t* command = reader.Next();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(AnimCommandStream::TypeOf(command), EmptyPose);
}

// Node a has index 0 and name 10, b has index 1 and name 20. {0, 20} meets a at its index, where
// the name differs, and falls back to the name, which gives b. An index past the last node, as in
// {2, 20}, ends in null even though the name exists, and so does a name no node has.
TEST(AnimNodeRefTest, ResolvesByIndexThenByName) {
  RefPtr<AnimCompiledGraph> graph(new AnimCompiledGraph());
  AnimNode* a = graph->MakeNode<AnimNodeState>();
  AnimNode* b = graph->MakeNode<AnimNodeState>();
  graph->AddNode(a);
  graph->AddNode(b);
  graph->SetNodeNameId(0, 10);
  graph->SetNodeNameId(1, 20);

  AnimNodeRef ref = AnimNodeRef::Make(graph.Get(), b);
  EXPECT_EQ(ref.Resolve(graph.Get()), b);
  EXPECT_EQ((AnimNodeRef{2, 20}).Resolve(graph.Get()), nullptr);
  EXPECT_EQ((AnimNodeRef{0, 20}).Resolve(graph.Get()), b);
  EXPECT_EQ((AnimNodeRef{0, 30}).Resolve(graph.Get()), nullptr);
  EXPECT_EQ(ref.Resolve(nullptr), nullptr);
  EXPECT_EQ(AnimNodeRef::Make(nullptr, b).runtimeIndex, -1);
}

// Init takes the first counted reference to the new graph, as the count of 1 shows. After Release
// the local pointers graph and root dangle, so only attached is read.
TEST(AttachedGraphRefTest, HoldsTheAttachedGraphUntilReleased) {
  auto* graph = new AnimCompiledGraph();
  AnimNode* root = graph->MakeNode<AnimNodeState>();
  graph->AddNode(root);
  AttachedGraphRef attached;
  attached.Init(3, AnimNodeRef::Make(graph, root), graph, nullptr);
  EXPECT_EQ(graph->RefCount(), 1);
  EXPECT_EQ(attached.node.Resolve(attached.graph.Get()), root);
  attached.Release();  // the last reference: the graph and its nodes go
  EXPECT_EQ(attached.graph.Get(), nullptr);
}

TEST(AnimGraphControlTest, SlotsLeftUnusedAreReclaimedAfterAnUpdate) {
  AnimGraphControl storage;
  const int16_t kept = storage.AllocateState(8);
  const int16_t dropped = storage.AllocateState(8);
  ASSERT_GE(kept, 0);
  ASSERT_GE(dropped, 0);
  EXPECT_EQ(storage.LocateState(-1), nullptr);
  storage.DropState(dropped);
  // Reclaiming frees the dropped slot and clears the used mark on the other. So kept survives this
  // call but reads as unused after it, and goes at the next one unless it is used again.
  storage.ReclaimUnusedStates();
  EXPECT_FALSE(storage.IsSlotUsed(kept));
  EXPECT_EQ(storage.LocateState(dropped), nullptr);
  EXPECT_NE(storage.LocateState(kept), nullptr);
  // The reclaimed slot serves the next request of its size.
  EXPECT_EQ(storage.AllocateState(8), dropped);
  EXPECT_EQ(storage.AllocateState(AnimGraphControl::kMaxSlotSize + 1), -1);
}

TEST(AnimGraphControlTest, SlotsKeepTheirContentsWhileTheStorageGrows) {
  // 16-byte slots fill all eight pages; the storage grows under the slots written first.
  AnimGraphControl storage;
  constexpr uint32_t kSlots = AnimGraphControl::kPageCount * AnimGraphControl::kPageSize / 16;
  std::vector<int16_t> handles;
  for (uint32_t i = 0; i < kSlots; ++i) {
    const int16_t handle = storage.AllocateState(16);
    ASSERT_GE(handle, 0) << i;
    const uint32_t words[4] = {i, ~i, i * 3, 7};
    // The slot is located after each allocation because growth can move slots. The four words fill
    // all 16 bytes and differ from slot to slot, so contents lost or copied to the wrong place
    // show up below.
    std::memcpy(storage.LocateState(handle), words, sizeof(words));
    handles.push_back(handle);
  }
  EXPECT_EQ(storage.AllocateState(16), -1);  // every page is full
  for (uint32_t i = 0; i < kSlots; ++i) {
    uint32_t words[4];
    std::memcpy(words, storage.LocateState(handles[i]), sizeof(words));
    ASSERT_EQ(words[0], i);
    ASSERT_EQ(words[1], ~i);
    ASSERT_EQ(words[2], i * 3);
    ASSERT_EQ(words[3], 7u);
  }
}

}  // namespace
TEST(AnimGraphControlTest, AnAttachmentTakesAndFindsItsSlotsInTheHost) {
  AnimGraphControl host;
  IAnimGraphControlAttachment attachment(&host);
  const int16_t handle = attachment.AllocateState(12);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(host.SlotCount(), 1u);
  EXPECT_EQ(attachment.SlotCount(), 0u);
  EXPECT_EQ(attachment.LocateState(handle), host.LocateState(handle));
  // Two calls are needed: the first only clears the mark the slot got when it was allocated, the
  // second frees it.
  host.ReclaimUnusedStates();
  host.ReclaimUnusedStates();
  // Unused for an update, the host reclaimed it: the attachment finds it gone too.
  EXPECT_EQ(attachment.LocateState(handle), nullptr);
}

}  // namespace tsr
