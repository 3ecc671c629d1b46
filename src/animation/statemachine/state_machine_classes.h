#pragma once
// The state machine as a graph definition: the machine node holds its states and transitions;
// a state names the node that plays while it is active; a transition leads from one state (or
// from any, with an empty FromState) to another under a condition and blends along a curve.
// The prediction item and the transition's editor object live beside them.

#include <cstdint>
#include <vector>

#include "animation/definitions/anim_source.h"
#include "animation/definitions/anim_src_node.h"

namespace tsr {

// False for a value outside the four time storage modes (only hand-edited data has one).
bool SetTimeStorageMode(uint8_t& out, int32_t value);

class AnimSrcNodeState : public AnimSrcNode {
  TSR_TYPED_ITEM(AnimSrcNodeState, AnimSrcNode);

 public:
  using AnimSrcNode::AnimSrcNode;

  const char* GetChild(uint32_t index) const override;
  uint32_t GetChildCount() const override { return 1; }
  bool SetChild(uint32_t index, const char* text) override;
  TimeStorageMode GetTimeStorageMode() const override;
  AnimNode* CreateRuntimeNode(AnimNodeArena& allocator, AnimCompileContext& context) override;
  bool Compile(AnimNode* node, AnimCompileContext& context) override;
};

class AnimSrcNodeStateMachine : public AnimSrcNode {
  TSR_TYPED_ITEM(AnimSrcNodeStateMachine, AnimSrcNode);

 public:
  using AnimSrcNode::AnimSrcNode;

  AnimNode* CreateRuntimeNode(AnimNodeArena& allocator, AnimCompileContext& context) override;
  bool Compile(AnimNode* node, AnimCompileContext& context) override;
};

class AnimSrcNodeTransition : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcNodeTransition, BaseSource);

 public:
  using BaseSource::BaseSource;

  // 0 after a successful compile, kAnimNodeStatusInvalid after a failed one.
  uint32_t status = kAnimNodeStatusInvalid;
};

TSR_ANIM_SOURCE(AnimSrcNodePrediction, BaseSource);

class AnimSrcNodeTransitionEdit : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcNodeTransitionEdit, BaseSource);

 public:
  using BaseSource::BaseSource;

  // The editor's working list; nothing here reads it.
  std::vector<RefPtr<BaseContainer>> working;
};

class AnimSrcNodeStateClass : public AnimSrcNodeClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcNodeState, AnimSrcNodeClass);

 public:
  const char* GetDisplayName() const override { return "State"; }
  const char* GetSheetKind() const override { return ""; }
  const char* GetCategory() const override { return "State Machine"; }
  bool GetRequiredParentClass(BaseClass** out) const override;

  inline static uint32_t child_index = kNotFound;
  inline static uint32_t start_condition_index = kNotFound;
  inline static uint32_t time_storage_index = kNotFound;
  inline static uint32_t is_exit_index = kNotFound;
  inline static uint32_t pass_through_index = kNotFound;
};

class AnimSrcNodeStateMachineClass : public AnimSrcNodeClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcNodeStateMachine, AnimSrcNodeClass);

 public:
  const char* GetDisplayName() const override { return "State Machine"; }
  const char* GetSheetKind() const override { return "SM"; }
  const char* GetCategory() const override { return "State Machine"; }

  inline static uint32_t states_index = kNotFound;
  inline static uint32_t transitions_index = kNotFound;
};

class AnimSrcNodeTransitionClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcNodeTransition, BaseClass);

 public:
  inline static uint32_t from_state_index = kNotFound;
  inline static uint32_t to_state_index = kNotFound;
  inline static uint32_t duration_index = kNotFound;
  inline static uint32_t start_time_index = kNotFound;
  inline static uint32_t condition_index = kNotFound;
  inline static uint32_t blend_fn_index = kNotFound;
  inline static uint32_t post_eval_index = kNotFound;
  inline static uint32_t reentering_index = kNotFound;
  inline static uint32_t priority_index = kNotFound;
  inline static uint32_t motion_vec_blend_index = kNotFound;
  inline static uint32_t events_index = kNotFound;
  inline static uint32_t tags_index = kNotFound;
};

class AnimSrcNodeTransitionEditClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcNodeTransitionEdit, BaseClass);

 public:
  inline static uint32_t properties_index = kNotFound;
};

class AnimSrcNodePredictionClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcNodePrediction, BaseClass);

 public:
  inline static uint32_t name_index = kNotFound;
  inline static uint32_t bone_index = kNotFound;
  inline static uint32_t event_index = kNotFound;
  inline static uint32_t percent_time_index = kNotFound;
  inline static uint32_t translation_index = kNotFound;
  inline static uint32_t rotation_index = kNotFound;
  inline static uint32_t main_path_index = kNotFound;
};

}  // namespace tsr
