/*
 * Gives a new node an empty tag list, and passes a state's child to the context to be evaluated
 * under the state's time mode.
 */
#include "animation/runtime/anim_node.h"

#include "animation/runtime/anim_eval_context.h"

namespace tsr {

AnimNode::AnimNode() {
  ClearNodeTags(*this);
}

void ClearNodeTags(AnimNode& node) {
  for (int32_t& tag : node.tags) tag = -1;
}

void AnimNodeState::Evaluate(AnimEvalContext& context) {
  context.EvaluateChildTimed(this, child, static_cast<TimeStorageMode>(timeStorageMode));
}

}  // namespace tsr
