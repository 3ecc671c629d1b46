#pragma once
// The compact records node types keep of their sub-objects: bone pairs of an animation source,
// IK bindings to the control template's chains, cached variables and commands of a temporary
// storage, and predictions. Each compile runs inside a node's Compile and reports through the
// context; the calling node decides whether its own compile fails.
//
//   BonePairRef pair;
//   if (!ResolveBonePair(pair, context, "Locomotion.Walk", "Hips", "Foot_L", false)) ...

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

class AnimCompileContext;
class BaseContainer;
struct AnimIkChainInfo;
struct CompiledControlTemplate;

// The bone hash of an empty or null name.
inline constexpr uint32_t kNoBoneHash = 0;
// A control template's variable indices are stored in a byte.
inline constexpr uint32_t kMaxCachedVariableIndex = 255;
inline constexpr uint8_t kMaxCachedBindings = 2;

// The case-folded djb2 hash bones are known by; 0 for an empty name.
uint32_t AnimBoneHash(const char* name);

struct BonePairRef {
  int32_t source = -1;
  int32_t unused = -1;
  uint32_t fromBone = 0xFFFFFFFFu;
  uint32_t toBone = 0xFFFFFFFFu;
  uint8_t inModelSpace = 0;
};

struct IkBindingRef {
  int32_t target = -1;
  const AnimIkChainInfo* chain = nullptr;
};

struct IkTargetBindingRef {
  int32_t target = -1;
  const AnimIkChainInfo* chain = nullptr;
  Quaternion modelSpaceOffsetRotation{0, 0, 0, 1};
  Vector3 modelSpaceOffsetPosition{0, 0, 0};
  Quaternion targetOffsetRotation{0, 0, 0, 1};
  Vector3 targetOffsetPosition{0, 0, 0};
  BonePairRef targetOffsetPose;
  BonePairRef modelSpaceOffsetPose;
};

struct CachedVarCmdBinding {
  uint8_t variableCount = 0;
  uint8_t commandCount = 0;
  uint8_t variables[kMaxCachedBindings] = {};
  uint32_t commands[kMaxCachedBindings] = {};
};

// False, reporting nothing and leaving `out` alone, for an empty source id; false with an error
// for a source id or bone the graph cannot resolve.
bool ResolveBonePair(BonePairRef& out, AnimCompileContext& context, const char* source_id,
                     const char* from_bone, const char* to_bone, bool in_model_space);
// False, silently, when the template has no chain of the binding's `IkChain`.
bool ResolveIkBinding(const BaseContainer& binding, const CompiledControlTemplate& control,
                      IkBindingRef& out);
// Always true: a missing chain stays null and a bone pair that fails is left unresolved.
bool ResolveIkTargetBinding(const BaseContainer& binding, AnimCompileContext& context,
                            IkTargetBindingRef& out);
// Binds at most two variables and two commands of the graph's control template, in the order the
// storage lists them.
void BindCachedVarsAndCommands(const BaseContainer& storage, AnimCompileContext& context,
                               CachedVarCmdBinding& out);
// Appends the prediction to the compiled graph and returns its index; -1 without a graph.
int32_t RegisterPrediction(const BaseContainer& prediction, AnimCompileContext& context);

}  // namespace tsr
