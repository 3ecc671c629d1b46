/*
 * Evaluate runs one update of a machine: it finds or creates the instance's slot, fires
 * pre-evaluation transitions, evaluates the current state, blends in the states being left, and
 * last tries the post-evaluation transitions. What changes per instance lives in the storage: a
 * StateMachineSlot whose blendOutHead starts a linked list of StateBlendOut records, newest first.
 * Run carries the slot pointer from step to step. FinishTransitions has to run after stateNodes
 * and transitions are filled or changed and before the next Evaluate, since the tries walk the
 * tests and ranges it builds.
 */
#include "animation/statemachine/anim_node_state_machine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "animation/expr/anim_expr_cells.h"
#include "animation/expr/anim_expr_vm.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_context.h"
#include "animation/runtime/anim_graph_control.h"
#include "animation/statemachine/blend_curve.h"

namespace tsr {
namespace {

constexpr int16_t kNone = -1;

int32_t EvaluateInt(const AnimExpr& expr, AnimEvalContext& context) {
  // An empty expression counts as 0, so a start or event condition left empty does not hold.
  if (expr.IsEmpty()) return 0;
  return static_cast<int32_t>(EvaluateAnimExpr(expr, &context));
}

float EvaluateFloat(const AnimExpr& expr, AnimEvalContext& context) {
  if (expr.IsEmpty()) return 0.0f;
  return anim_expr::AsFloat(EvaluateAnimExpr(expr, &context));
}

// The machine's callers hold a storage, whose values the shapes read.
inline uint32_t EvaluateShaped(const AnimExpr& expr, const AnimExprCompare& shape,
                               AnimEvalContext& context) {
  // The result is a raw 32-bit cell: a condition compares it with 0, and a duration reads its bits
  // as a float, where the 0u of an empty expression is 0.0f.
  if (shape.IsMatched()) return RunAnimExprCompare(shape, context.stateStorage->currentValues);
  return expr.IsEmpty() ? 0u : EvaluateAnimExpr(expr, &context);
}

void AppendBlend(AnimEvalContext& context, float weight, uint8_t flags) {
  uint8_t* command = context.AppendCommand(Blend, 16);
  if (command == nullptr) return;
  std::memcpy(command + 8, &weight, sizeof(weight));
  command[12] = flags;
  command[13] = 0;  // blend mode
  command[14] = command[15] = 0;
}

}  // namespace

// What one Evaluate shares with its steps. Evaluating a subtree or allocating may take slots,
// which can move the storage's pages: after either, Refresh looks the machine's slot up again
// when they moved, and a caller holding a blend record does the same.
struct AnimNodeStateMachine::Run {
  AnimEvalContext& context;
  AnimGraphControl& storage;
  int16_t handle;
  bool firstUpdate;
  StateMachineSlot* slot = nullptr;
  uint32_t generation = storage.LayoutGeneration();

  StateMachineSlot& Slot() { return *slot; }
  // True when the slots moved since the last look.
  bool Refresh() {
    // The slot is looked up only when the generation changed; the return value tells a caller to
    // look up its own record pointer too.
    const uint32_t now = storage.LayoutGeneration();
    if (now == generation) return false;
    generation = now;
    slot = static_cast<StateMachineSlot*>(storage.LocateState(handle));
    return true;
  }
  StateBlendOut* BlendOut(int16_t at) {
    return static_cast<StateBlendOut*>(storage.LocateState(at));
  }
};

const AnimNodeState* AnimNodeStateMachine::StateNode(const AnimEvalContext& context,
                                                     int32_t state) const {
  if (state < 0 || static_cast<size_t>(state) >= stateNodes.size() || context.graph == nullptr) {
    return nullptr;
  }
  const AnimNode* node = context.graph->GetNode(static_cast<uint32_t>(stateNodes[state]));
  return node && node->IsA(AnimNodeState::kClassHash) ? static_cast<const AnimNodeState*>(node)
                                                      : nullptr;
}

const AnimNodeState* AnimNodeStateMachine::EvaluateState(AnimEvalContext& context,
                                                         int32_t state) const {
  // One lookup serves the evaluation and the state's flags.
  AnimNode* node =
      context.graph ? context.graph->GetNode(static_cast<uint32_t>(stateNodes[state])) : nullptr;
  if (node == nullptr) return nullptr;
  context.EvaluateNode(node);
  return node->IsA(AnimNodeState::kClassHash) ? static_cast<const AnimNodeState*>(node) : nullptr;
}

void AnimNodeStateMachine::Evaluate(AnimEvalContext& context) {
  AnimGraphControl* storage = context.stateStorage;
  int16_t handle = context.stateHandle;
  bool first_update = false;
  if (storage == nullptr || stateNodes.empty()) {
    context.AppendCommand(EmptyPose, 8);
    return;
  }
  void* own = storage->LocateState(handle);
  // No slot behind the handle means the machine starts afresh; first_update then picks the start
  // state and keeps any-state transitions out of this update.
  if (own == nullptr) {
    handle = storage->AllocateState(sizeof(StateMachineSlot));
    own = storage->LocateState(handle);
    if (own == nullptr) {
      context.AppendCommand(EmptyPose, 8);
      return;
    }
    first_update = true;
  }
  Run run{context, *storage, handle, first_update, static_cast<StateMachineSlot*>(own)};
  if (first_update) {
    int16_t start = 0;
    // Start conditions run script-free expressions only, but may read the slot storage.
    for (size_t i = 0; i < startConditions.size(); ++i) {
      // There is no break, so the last condition that holds wins: results 0, 1, 1 start in state
      // 2, and with none holding the start is state 0.
      if (EvaluateInt(startConditions[i], context) != 0) start = static_cast<int16_t>(i);
    }
    run.Slot() = StateMachineSlot{start, kNone, kNone, 0.0f};
  }

  // The unsigned cast turns a negative index into one above 32767, so one comparison catches both
  // ends.
  if (static_cast<uint16_t>(run.Slot().currentState) >= stateNodes.size()) {
    run.Slot().currentState = 0;
  }
  run.Slot().time += context.deltaTime;
  const float saved_state_time = context.stateTime;
  context.stateTime = run.Slot().time;

  uint32_t fired = 0;
  int32_t last = -1;
  // Entering a pass-through state tries again at once, so A to B to C can happen in one update
  // when B passes through; the limit of 3 ends a cycle of such states.
  do {
    last = TryTransitions(run, false);
    if (last < 0) break;
    ++fired;
    const AnimNodeState* target = StateNode(context, run.Slot().currentState);
    if (target == nullptr || !target->passThrough) break;
  } while (fired < kAnimMaxChainedTransitions);

  const uint32_t tag_count = context.output ? context.output->mainPathTags.count : 0;
  const float saved_start_time = context.startTime;
  const uint8_t saved_main_path = context.mainPath;
  if (last >= 0) context.startTime = EvaluateFloat(transitions[last].startTime, context);

  int16_t current = run.Slot().currentState;
  context.stateHandle = run.Slot().subtreeHandle;
  const AnimNodeState* evaluated = EvaluateState(context, current);
  // This must come before the write: the subtree may have taken slots and moved the pages that
  // hold this machine's slot.
  run.Refresh();
  run.Slot().subtreeHandle = context.returnedState;
  bool exit = evaluated && evaluated->exit;
  const float lower_step = context.lowerStep;
  float remaining = context.remainingTime;
  float lower_time = context.lowerTime;
  const int16_t returned = context.returnedState;

  EvaluateBlendOuts(run, fired);

  // The outgoing subtrees ran on the same context and may have overwritten these values; the
  // post-evaluation conditions and the caller need those of the current state.
  context.startTime = saved_start_time;
  context.lowerStep = lower_step;
  context.remainingTime = remaining;
  context.lowerTime = lower_time;
  context.returnedState = returned;
  context.mainPath = saved_main_path;

  // Most machines have no post-evaluation transitions at all.
  const int32_t post = hasPostTransitions_ ? TryTransitions(run, true) : -1;
  // A blended transition leaves subtreeHandle at kNone, so the entered state still needs
  // evaluating. The shared-subtree shortcut in StartTransition keeps the handle, and the pose
  // already made goes on serving.
  if (post >= 0 && run.Slot().subtreeHandle == kNone) {
    if (saved_main_path && context.output != nullptr) {
      // The state that was left is no longer the main path: its tags move to the others.
      AnimEvalOutput& output = *context.output;
      // Tags below tag_count were there before the state was evaluated and stay. With tag_count 2
      // and 5 tags now, items 2 to 4 go to otherTags and the count falls back to 2.
      for (uint32_t i = tag_count; i < output.mainPathTags.count; ++i) {
        output.otherTags.AddUnique(output.mainPathTags.items[i]);
      }
      output.mainPathTags.count = std::min(output.mainPathTags.count, tag_count);
    }
    const StateMachineTransition& transition = transitions[post];
    context.startTime = EvaluateFloat(transition.startTime, context);
    context.stateHandle = kNone;
    context.mainPath = saved_main_path;
    current = run.Slot().currentState;
    evaluated = EvaluateState(context, current);
    run.Refresh();
    run.Slot().subtreeHandle = context.returnedState;
    exit = evaluated && evaluated->exit;
    remaining = context.remainingTime;
    lower_time = context.lowerTime;
    const StateBlendOut* record = run.BlendOut(run.Slot().blendOutHead);
    const float v =
        record ? std::min(record->elapsed / std::max(record->duration, 0.0001f), 1.0f) : 1.0f;
    // The entered state's pose is appended after the one it replaces, so the weight is the curve
    // value itself and the flags keep their order; EvaluateBlendOuts appends the outgoing pose
    // second and turns both around.
    AppendBlend(context, EvaluateBlendCurve(transition.blendFunction, v), transition.motionFlags);
    context.startTime = saved_start_time;
  }

  // The remaining time is passed on only from a state marked exit; otherwise the caller gets
  // FLT_MAX, as if no end were near.
  context.remainingTime = exit ? remaining : FLT_MAX;
  context.lowerTime = lower_time;
  context.stateTime = saved_state_time;
  // The caller must get the machine's own slot back, not the subtree handle that the evaluations
  // left here.
  context.returnedState = handle;
  context.mainPath = saved_main_path;
}

int32_t AnimNodeStateMachine::TryTransitions(Run& run, bool post) const {
  const int16_t current = run.Slot().currentState;
  const std::vector<StateMachineRange>& ranges = post ? postRanges : preRanges;
  // The current state's candidates, then the any-state ones, in one loop: every update of
  // every instance walks them. A machine that only just started stays in its start state for
  // this update and tries no any-state candidate.
  const StateMachineRange walks[2] = {current >= 0 && static_cast<size_t>(current) < ranges.size()
                                          ? ranges[current]
                                          : StateMachineRange{},
                                      post ? anyPostRange : anyPreRange};
  const uint32_t walk_count = run.firstUpdate ? 1 : 2;
  const auto limit = static_cast<uint32_t>(std::min(transitionTests.size(), transitions.size()));
  for (uint32_t w = 0; w < walk_count; ++w) {
    const uint32_t end = std::min(static_cast<uint32_t>(walks[w].end), limit);
    for (uint32_t i = walks[w].first; i < end; ++i) {
      const StateMachineTransitionTest& test = transitionTests[i];
      // Mode 2 skips both checks, so even the current state can be entered again; mode 1 rejects
      // only the current state; mode 0 also rejects a state still blending out.
      if (test.reentering != 2) {
        if (test.to == run.Slot().currentState) continue;
        if (test.reentering == 0 && IsBlendingOut(run, test.to)) continue;
      }
      if (EvaluateShaped(transitions[i].condition, test.condition, run.context) == 0) continue;
      // The first condition that holds ends the walk, so the sorted order decides: lower priority
      // values first, and the state's own candidates before the any-state ones.
      FireTransition(run, i);
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

bool AnimNodeStateMachine::IsBlendingOut(Run& run, int16_t state) const {
  uint32_t walked = 0;
  for (int16_t at = run.Slot().blendOutHead; at != kNone && walked < kAnimMaxStateBlends;
       ++walked) {
    const StateBlendOut* record = run.BlendOut(at);
    if (record == nullptr) break;
    if (record->outgoingState == state) return true;
    at = record->next;
  }
  return false;
}

void AnimNodeStateMachine::FireTransition(Run& run, uint32_t index) const {
  AnimEvalContext& context = run.context;
  const StateMachineTransition& transition = transitions[index];
  if (context.output != nullptr) {
    for (const TransitionEvent& event : transition.events) {
      if (EvaluateInt(event.condition, context) != 0) {
        context.output->AddEvent(event.event, 0.0f, 0.0f, context.mainPath, false);
      }
    }
    for (int32_t tag : transition.tags) context.output->mainPathTags.AddUnique(tag);
  }
  StartTransition(run, static_cast<int32_t>(index));
}

void AnimNodeStateMachine::StartTransition(Run& run, int32_t index) const {
  AnimEvalContext& context = run.context;
  const StateMachineTransition& transition = transitions[index];
  float duration =
      anim_expr::AsFloat(EvaluateShaped(transition.duration, transition.durationShape, context));
  // A NaN or negative blend time would never be reached by the elapsed time: the blend would
  // run for ever with NaN weights. Either means no blend.
  if (!(duration > 0.0f)) duration = 0.0f;
  // This reference holds only up to AllocateState below, which can move the pages; fresh replaces
  // it afterwards.
  StateMachineSlot& slot = run.Slot();
  if (duration == 0.0f) {
    const AnimNodeState* from = StateNode(context, slot.currentState);
    const AnimNodeState* to = StateNode(context, transition.to);
    // Both states must run the same child in the same mode, and that mode must not be
    // kTimeInherit. The subtree handle and the running blends stay as they are; only the state and
    // its time change.
    if (from && to && from->child == to->child && from->timeStorageMode != kTimeInherit &&
        from->timeStorageMode == to->timeStorageMode) {
      // The same subtree on its own clock: it keeps running, nothing to blend.
      slot.currentState = transition.to;
      slot.time = 0.0f;
      return;
    }
  }
  // A zero duration without a shared subtree also gets a record: EvaluateBlendOuts ends it on its
  // first visit, together with the older blends.
  const int16_t at = run.storage.AllocateState(sizeof(StateBlendOut));
  StateBlendOut* record = run.BlendOut(at);
  run.Refresh();
  StateMachineSlot& fresh = run.Slot();
  if (record != nullptr) {
    *record = StateBlendOut{context.deltaTime,           duration,
                            fresh.currentState,          fresh.subtreeHandle,
                            static_cast<int16_t>(index), fresh.blendOutHead};
    fresh.blendOutHead = at;
  }
  fresh.currentState = transition.to;
  fresh.time = 0.0f;
  fresh.subtreeHandle = kNone;
  uint32_t kept = 0;
  for (int16_t walk = fresh.blendOutHead; walk != kNone;) {
    StateBlendOut* blend = run.BlendOut(walk);
    if (blend == nullptr) break;
    // With 10 blends running the new one makes 11; cutting the link after the tenth drops the
    // oldest.
    if (++kept == kAnimMaxStateBlends) blend->next = kNone;
    walk = blend->next;
  }
}

void AnimNodeStateMachine::EvaluateBlendOuts(Run& run, uint32_t fired) const {
  AnimEvalContext& context = run.context;
  float weight = 1.0f;
  int16_t previous = kNone;
  // Unlinks the record at hand and those behind it; the previous one is looked up afresh because
  // an evaluation may have moved the pages.
  auto end_list_before = [&run, &previous] {
    if (previous == kNone) {
      run.Slot().blendOutHead = kNone;
    } else {
      run.BlendOut(previous)->next = kNone;
    }
  };
  for (int16_t at = run.Slot().blendOutHead; at != kNone;) {
    StateBlendOut* record = run.BlendOut(at);
    if (record == nullptr) break;
    const float old = record->elapsed;
    record->elapsed += context.deltaTime;
    if (record->elapsed >= record->duration) {
      // This blend and every older one are done; the storage reclaims their slots.
      run.storage.DropState(at);
      end_list_before();
      return;
    }
    if (static_cast<uint16_t>(record->transition) >= transitions.size() ||
        static_cast<uint16_t>(record->outgoingState) >= stateNodes.size()) {
      // Not a record this machine wrote: end the list here rather than index with it.
      end_list_before();
      return;
    }
    const StateMachineTransition& transition = transitions[record->transition];
    if (fired >= 2 && old <= 0.0f) context.startTime = EvaluateFloat(transition.startTime, context);
    const float f =
        EvaluateBlendCurve(transition.blendFunction, record->elapsed / record->duration);
    // The tags are reported for as long as the blend runs, not just in the update that fired it.
    if (context.output != nullptr) {
      for (int32_t tag : transition.tags) context.output->mainPathTags.AddUnique(tag);
    }
    const int16_t outgoing = record->outgoingState;
    context.stateHandle = record->outgoingHandle;
    context.mainPath = 0;
    context.EvaluateChild(stateNodes[outgoing]);
    if (run.Refresh()) {
      record = run.BlendOut(at);
      if (record == nullptr) return;
    }
    record->outgoingHandle = context.returnedState;
    // The product carries the share left by the newer blends: with curve values 0.25 and then 0.5
    // the weights are 0.75 and 0.375.
    weight *= 1.0f - f;
    const uint8_t flags = transition.motionFlags;
    // The two halves of the flags trade places, as the outgoing pose is the one appended second:
    // 0x31 becomes 0x13, and the default 0x33 stays.
    AppendBlend(context, weight, static_cast<uint8_t>((flags >> 4) | (flags << 4)));
    previous = at;
    at = record->next;
  }
}

bool AnimNodeStateMachine::FinishTransitions() {
  SortStateTransitions(transitions);
  const int32_t state_count = static_cast<int32_t>(stateNodes.size());
  const size_t before = transitions.size();
  std::erase_if(transitions, [state_count](const StateMachineTransition& transition) {
    return transition.to < 0 || transition.to >= state_count;
  });
  const bool removed = transitions.size() != before;
  transitionTests.clear();
  transitionTests.reserve(transitions.size());
  for (StateMachineTransition& transition : transitions) {
    transition.durationShape = MatchAnimExprCompare(transition.duration);
    transitionTests.push_back(StateMachineTransitionTest{MatchAnimExprCompare(transition.condition),
                                                         transition.to, transition.reentering});
  }
  preRanges.assign(stateNodes.size(), StateMachineRange{});
  postRanges.assign(stateNodes.size(), StateMachineRange{});
  anyPreRange = anyPostRange = StateMachineRange{};
  // Sorting put transitions of equal source and postEval side by side. Sources 0, 0, 2 without
  // postEval give state 0 the range 0 to 2 and state 2 the range 2 to 3, ends excluded; a state
  // without transitions keeps the empty range 0 to 0.
  for (size_t first = 0; first < transitions.size();) {
    const StateMachineTransition& head = transitions[first];
    size_t end = first + 1;
    while (end < transitions.size() && transitions[end].from == head.from &&
           transitions[end].postEval == head.postEval) {
      ++end;
    }
    const StateMachineRange range{static_cast<uint16_t>(first), static_cast<uint16_t>(end)};
    if (head.from < 0) {
      (head.postEval ? anyPostRange : anyPreRange) = range;
    } else if (head.from < state_count) {
      (head.postEval ? postRanges : preRanges)[head.from] = range;
    }
    first = end;
  }
  hasPostTransitions_ =
      std::any_of(transitions.begin(), transitions.end(),
                  [](const StateMachineTransition& t) { return t.postEval != 0; });
  return removed;
}

namespace {

// Not the engine's QuickSort: its partition leaves transitions of equal keys in another order
// once a machine has more than 8, and that order decides which of two transitions of one state
// and priority is tried first in graphs that exist.
constexpr size_t kSelectionSortMax = 8;

void SelectionSort(std::vector<StateMachineTransition>& items, size_t first, size_t last) {
  // Moves the largest record to the end of the shrinking range each round.
  for (size_t end = last; end > first; --end) {
    size_t largest = first;
    for (size_t i = first + 1; i <= end; ++i) {
      // The strict comparison picks the first of equal keys and moves it to the end, so two equal
      // records a, b come out b, a. A change here would change which transition is tried first.
      if (items[i].SortKey() > items[largest].SortKey()) largest = i;
    }
    if (largest != end) std::swap(items[largest], items[end]);
  }
}

}  // namespace

// The key puts pre-evaluation transitions before post-evaluation ones, then orders by source state
// and priority. Source -1 becomes 0x7FFF in its field, so any-state transitions follow those of
// the states.
void SortStateTransitions(std::vector<StateMachineTransition>& items) {
  // This also keeps size() - 1 below from wrapping on an empty list.
  if (items.size() < 2) return;
  struct Range {
    size_t first;
    size_t last;
  };
  std::vector<Range> pending{{0, items.size() - 1}};
  while (!pending.empty()) {
    const Range range = pending.back();
    pending.pop_back();
    if (range.last - range.first + 1 <= kSelectionSortMax) {
      SelectionSort(items, range.first, range.last);
      continue;
    }
    const size_t middle = range.first + (range.last - range.first) / 2;
    auto key = [&items](size_t i) { return items[i].SortKey(); };
    // These swaps leave first, middle and last in order, so both scans below meet a key that stops
    // them inside the range.
    if (key(middle) < key(range.first)) std::swap(items[middle], items[range.first]);
    if (key(range.last) < key(range.first)) std::swap(items[range.last], items[range.first]);
    if (key(range.last) < key(middle)) std::swap(items[range.last], items[middle]);
    const uint32_t pivot = key(middle);
    size_t i = range.first;
    size_t j = range.last;
    while (i <= j) {
      while (key(i) < pivot) ++i;
      while (key(j) > pivot) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        // The index is unsigned: decrementing it at 0 would wrap and keep the loop running.
        if (j == 0) break;
        --j;
      }
    }
    // Now first to j holds keys up to the pivot, and i to last holds keys from the pivot up; a
    // record between the two is in its final place.
    if (range.first < j) pending.push_back({range.first, j});
    if (i < range.last) pending.push_back({i, range.last});
  }
}

}  // namespace tsr
