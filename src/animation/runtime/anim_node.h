#pragma once
// AnimNode: the base of runtime nodes. A compiled graph holds its nodes in an array; a node keeps
// no per-instance state (that lives in state slots), so one graph serves many instances.

#include <cstdint>

#include "system/core/base_item.h"
#include "system/core/disable_copy.h"

namespace tsr {

class AnimEvalContext;

inline constexpr uint32_t kAnimNodeTagCount = 4;

class AnimNode : public BaseItem, CDisableCopy {
  TSR_TYPED_BASE(AnimNode, BaseItem);

 public:
  AnimNode();
  uint32_t GetTypeKey() const override { return kClassHash; }
  CStr GetClassName() const override { return kClassName; }
  bool IsA(uint64_t class_hash) const override { return class_hash == kClassHash; }

  virtual void Evaluate(AnimEvalContext& context) = 0;

  // Tag name ids; the first -1 ends the list.
  int32_t tags[kAnimNodeTagCount];
  // The index in the compiled graph's node array; -1 until the graph assigns it.
  int32_t runtimeIndex = -1;
};

void ClearNodeTags(AnimNode& node);

enum TimeStorageMode : uint8_t {
  kTimeInherit = 0,
  kTimeReal = 1,
  kTimeNormalized = 2,
  kTimeGlobal = 3,
};

// The runtime node of a state-machine state: evaluates its child under its time mode.
class AnimNodeState : public AnimNode {
  TSR_TYPED_ITEM(AnimNodeState, AnimNode);

 public:
  void Evaluate(AnimEvalContext& context) override;

  int32_t child = -1;
  uint8_t timeStorageMode = kTimeInherit;
  uint8_t exit = 0;
  uint8_t passThrough = 0;
};

}  // namespace tsr
