#pragma once
// AnimEvalContext: one evaluation of one graph instance. The owner fills the global time, the
// graph, the output lists, the instance's state storage and the command stream, then evaluates
// the root; every node evaluates its children through the operations here, which pass a
// downward time block to the child and leave the child's results in the result fields.

#include <cfloat>
#include <cstdint>

#include "animation/runtime/anim_compiled_graph.h"
#include "animation/runtime/anim_eval_output.h"
#include "animation/runtime/anim_node.h"
#include "animation/stream/anim_command_type.h"

namespace tsr {

class AnimCommandStream;
class AnimGraphControl;
struct AttachedGraphRef;

// When present, its id (top bit cleared) goes into every appended command.
struct AnimDebugRecord {
  uint32_t id = 0;
};

// How deep children may nest in one evaluation: links come from graph files and may form a
// cycle, which would otherwise recurse until the thread's stack ends.
inline constexpr uint32_t kAnimMaxEvalDepth = 256;

class AnimEvalContext {
 public:
  float globalTime = 0.0f;
  float globalDeltaTime = 0.0f;
  uint8_t lod = 0;
  const void* animSetInstance = nullptr;
  AnimCompiledGraph* graph = nullptr;
  AttachedGraphRef* attachments = nullptr;
  uint32_t attachmentCount = 0;
  AnimEvalOutput* output = nullptr;
  AnimGraphControl* stateStorage = nullptr;
  const uint32_t* groupColumns = nullptr;
  AnimCommandStream* commands = nullptr;
  const AnimDebugRecord* debugInfo = nullptr;

  // The downward time block.
  int16_t stateHandle = -1;
  uint8_t mainPath = 0;
  uint8_t normalizedTime = 0;
  float upperTime = 0.0f;
  float deltaTime = 0.0f;
  float startTime = 0.0f;
  float prevUpperTime = 0.0f;

  // Results of the evaluated node for its caller.
  float lowerStep = -FLT_MAX;
  float remainingTime = FLT_MAX;
  float lowerTime = 0.0f;
  int16_t returnedState = -1;

  float stateTime = 0.0f;
  // Children deeper than the cap left out of this evaluation.
  uint32_t truncatedEvaluations = 0;

  // Resets the result fields for `node` and records its tags. Inline, as EvaluateNode and
  // EvaluateChildTimed are: every node of every instance passes through them in each update.
  void PrepareEvaluate(const AnimNode& node) {
    lowerTime = upperTime;
    lowerStep = -FLT_MAX;
    returnedState = -1;
    remainingTime = FLT_MAX;
    if (node.tags[0] != -1 && output != nullptr) RecordTags(node);
  }
  void EvaluateChild(int32_t runtime_index) {
    AnimNode* node = graph ? graph->GetNode(static_cast<uint32_t>(runtime_index)) : nullptr;
    if (node != nullptr) EvaluateNode(node);
  }
  void EvaluateNode(AnimNode* node) {
    PrepareEvaluate(*node);
    if (depth_ >= kAnimMaxEvalDepth) return CutEvaluation();
    ++depth_;
    node->Evaluate(*this);
    --depth_;
  }
  void EvaluateChildTimed(AnimNode* caller, int32_t child, TimeStorageMode mode) {
    (void)caller;
    if (mode == kTimeInherit) return EvaluateChild(child);
    EvaluateChildOwnTime(child, mode);
  }
  // A command of `type` and `size` bytes with the debug id written; null when the stream
  // cannot take it.
  uint8_t* AppendCommand(AnimCommandType type, uint32_t size);

 private:
  struct DownwardBlock {
    int16_t stateHandle;
    uint8_t mainPath;
    uint8_t normalizedTime;
    float upperTime;
    float deltaTime;
    float startTime;
    float prevUpperTime;
  };
  void RecordTags(const AnimNode& node);
  void CutEvaluation();
  void EvaluateChildOwnTime(int32_t child, TimeStorageMode mode);
  DownwardBlock SaveDownward() const;
  void RestoreDownward(const DownwardBlock& block);
  void EvaluateRealTime(int32_t child);
  void EvaluateNormalizedTime(int32_t child);
  void EvaluateGlobalTime(int32_t child);

  uint32_t depth_ = 0;
};

}  // namespace tsr
