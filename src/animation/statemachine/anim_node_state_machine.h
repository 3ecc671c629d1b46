#pragma once
// AnimNodeStateMachine: picks the playing state from conditions on the graph's variables and
// blends the states it leaves into the one it enters. Transitions are sorted so that each
// state's candidates (pre- and post-evaluation) are one contiguous range, lower priority first.
// Per instance it keeps one machine slot and one slot per running blend.

#include <cstdint>
#include <vector>

#include "animation/expr/anim_expr_compare.h"
#include "animation/resource/anim_data.h"
#include "animation/runtime/anim_expr.h"
#include "animation/runtime/anim_node.h"

namespace tsr {

// Blends running at once; a newer one drops the oldest.
inline constexpr uint32_t kAnimMaxStateBlends = 10;
// States and transitions of one machine: slots and ranges index them with 16 bits, and a state
// index must stay below the any-state mark in the sort key.
inline constexpr uint32_t kAnimMaxStates = 32766;
inline constexpr uint32_t kAnimMaxStateTransitions = 32767;
// Transitions fired in one update through pass-through states.
inline constexpr uint32_t kAnimMaxChainedTransitions = 3;

struct TransitionEvent {
  AnimDataEvent event;
  AnimExpr condition{kAnimExprInt};
};

struct StateMachineTransition {
  AnimExpr condition{kAnimExprInt};
  AnimExpr duration{kAnimExprFloat};
  AnimExpr startTime{kAnimExprFloat};
  int16_t from = -1;
  int16_t to = -1;
  uint16_t priority = 0;
  uint8_t reentering = 2;
  uint8_t blendFunction = 3;
  uint8_t postEval = 0;
  uint8_t motionFlags = 0x33;
  std::vector<TransitionEvent> events;
  std::vector<int32_t> tags;
  uint32_t definitionIndex = 0;
  // The duration when it is of a shape run without the expression machine; set by
  // FinishTransitions.
  AnimExprCompare durationShape;

  uint32_t SortKey() const {
    return (postEval != 0 ? 1u << 31 : 0u) |
           ((static_cast<uint32_t>(static_cast<uint16_t>(from)) << 16) & 0x7FFFFFFFu) | priority;
  }
};

// What trying a transition reads, one record per transition in the sorted order: the tries of
// an update stay within a cache line or two instead of reading parts of several large records.
struct StateMachineTransitionTest {
  // The condition when it is of a shape run without the expression machine.
  AnimExprCompare condition;
  int16_t to = -1;
  uint8_t reentering = 2;
};
static_assert(sizeof(StateMachineTransitionTest) == 16);

struct StateMachineRange {
  uint16_t first = 0;
  uint16_t end = 0;
};

struct StateMachineSlot {
  int16_t currentState;
  int16_t subtreeHandle;
  int16_t blendOutHead;
  float time;
};
static_assert(sizeof(StateMachineSlot) == 12);

struct StateBlendOut {
  float elapsed;
  float duration;
  int16_t outgoingState;
  int16_t outgoingHandle;
  int16_t transition;
  int16_t next;
};
static_assert(sizeof(StateBlendOut) == 16);

// Sorts by SortKey ascending: quicksort with median-of-three pivots over an explicit stack of
// ranges, short ranges by selection.
void SortStateTransitions(std::vector<StateMachineTransition>& transitions);

class AnimNodeStateMachine : public AnimNode {
  TSR_TYPED_ITEM(AnimNodeStateMachine, AnimNode);

 public:
  void Evaluate(AnimEvalContext& context) override;

  // Drops transitions without a valid target and builds the ranges; true when any was dropped.
  bool FinishTransitions();

  std::vector<int32_t> stateNodes;
  std::vector<StateMachineTransition> transitions;
  // Parallel to transitions; built by FinishTransitions.
  std::vector<StateMachineTransitionTest> transitionTests;
  std::vector<StateMachineRange> preRanges;
  std::vector<StateMachineRange> postRanges;
  StateMachineRange anyPreRange;
  StateMachineRange anyPostRange;
  std::vector<AnimExpr> startConditions;
  std::vector<int32_t> stateNameIds;

 private:
  struct Run;
  // Set by FinishTransitions.
  bool hasPostTransitions_ = false;
  int32_t TryTransitions(Run& run, bool post) const;
  // The transition's events and tags, then StartTransition.
  void FireTransition(Run& run, uint32_t index) const;
  void StartTransition(Run& run, int32_t index) const;
  void EvaluateBlendOuts(Run& run, uint32_t fired) const;
  bool IsBlendingOut(Run& run, int16_t state) const;
  const AnimNodeState* StateNode(const AnimEvalContext& context, int32_t state) const;
  // Evaluates the state's node; the node when it is a state node, else null.
  const AnimNodeState* EvaluateState(AnimEvalContext& context, int32_t state) const;
};

}  // namespace tsr
