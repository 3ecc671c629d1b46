/*
 * Compiles the sub-objects of animation nodes into small records of ids, hashes, indices and chain
 * pointers. Properties are read by name and type through the small readers at the top, where a
 * missing one gives empty text, a zero vector or false rather than an error. Bone pairs resolve
 * against the graph's anim set; IK chains, cached variables and commands resolve against a control
 * template, which therefore has to be filled before these functions run. Predictions go the other
 * way: they are appended to the graph and the caller gets an index back.
 */
#include "animation/compile/node_sub_objects.h"

#include <cstdint>
#include <string>

#include "animation/compile/anim_compile_context.h"
#include "animation/compile/ik_config.h"
#include "animation/definitions/control_template_classes.h"
#include "animation/names/anim_system.h"
#include "animation/runtime/anim_compiled_graph.h"
#include "reflection/variables/typed_variable.h"

namespace tsr {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr uint32_t kUnknownBone = 0xFFFFFFFFu;

const char* TextOf(const BaseContainer& container, const char* name) {
  const uint32_t index = FindTypedVariable(container, name, VariableType::kString);
  return index == BaseClass::kNotFound ? "" : container.GetString(index);
}

const char* ResourceTextOf(const BaseContainer& container, const char* name) {
  const uint32_t index = FindTypedVariable(container, name, VariableType::kResourceName);
  const ResourceName* resource =
      index == BaseClass::kNotFound ? nullptr : container.GetResourceName(index);
  return resource ? ResourceName::GetPath(*resource).c_str() : "";
}

Vector3 VectorOf(const BaseContainer& container, const char* name) {
  const uint32_t index = FindTypedVariable(container, name, VariableType::kVector3);
  const Vector3* value = index == BaseClass::kNotFound ? nullptr : container.GetVector3(index);
  return value ? *value : Vector3{0, 0, 0};
}

bool BoolOf(const BaseContainer& container, const char* name) {
  const uint32_t index = FindTypedVariable(container, name, VariableType::kBoolean);
  return index != BaseClass::kNotFound && container.GetBool(index);
}

// The definitions hold euler angles in degrees while FromAngles is given radians, so 90 becomes
// about 1.5708.
Quaternion RotationFromDegrees(const Vector3& degrees) {
  Quaternion rotation;
  rotation.FromAngles(Vector3{degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians,
                              degrees.z * kDegreesToRadians});
  return rotation;
}

// Compares name ids and returns the first match in declaration order. The result points into
// `control.ikChains`, so a binding that keeps it depends on those elements staying where they are.
const AnimIkChainInfo* FindChain(const CompiledControlTemplate& control, const char* name) {
  const int32_t name_id = AnimSystem::FindNameId(name);
  for (const AnimIkChainInfo& chain : control.ikChains) {
    if (chain.nameId == name_id) return &chain;
  }
  return nullptr;
}

// The pair's source, bones and space, read from the binding's properties that start with
// `prefix`; the unresolved pair when they do not resolve.
BonePairRef ResolveBindingPose(const BaseContainer& binding, AnimCompileContext& context,
                               const char* prefix) {
  // The property names are built from the prefix: "TargetOffsetPose" also reads
  // "TargetOffsetPoseFromBone", "TargetOffsetPoseToBone" and "TargetOffsetPoseInModelSpace".
  const std::string base = prefix;
  BonePairRef pair;
  if (!ResolveBonePair(pair, context, ResourceTextOf(binding, base.c_str()),
                       TextOf(binding, (base + "FromBone").c_str()),
                       TextOf(binding, (base + "ToBone").c_str()),
                       BoolOf(binding, (base + "InModelSpace").c_str()))) {
    // A fresh record is returned because a failed ResolveBonePair may already have written the
    // source into `pair`.
    return BonePairRef{-1, -1, kUnknownBone, kUnknownBone, 0};
  }
  return pair;
}

// What differs between binding variables and binding commands, so that BindNames can serve both:
// the array to read, the word for messages and the template's lookup method.
struct CachedKind {
  uint32_t list_index;
  const char* noun;
  int32_t (CompiledControlTemplate::*find)(int32_t) const;
  // The highest index the record can hold.
  uint32_t limit;
};

// Appends the indices of the listed names the template has, at most two.
template <class Index>
uint8_t BindNames(const BaseContainer& storage, const CachedKind& kind,
                  const CompiledControlTemplate& control, AnimCompileContext& context, Index* out) {
  const GenericArray<DynStringBase>* names =
      storage.GetArray<VariableType::kStringArray>(kind.list_index);
  uint8_t count = 0;
  for (uint32_t i = 0; names != nullptr && i < names->Count(); ++i) {
    const char* name = (*names)[i].c_str();
    // Checked before the lookup, so the first name after two bound ones ends the loop with one
    // error and later names are not looked at. A name that is not found takes no slot: a known, an
    // unknown and another known name bind both known ones.
    if (count == kMaxCachedBindings) {
      context.ErrorF("Ignoring cached %s %s, too many %ss.", kind.noun, name, kind.noun);
      break;
    }
    const int32_t index = (control.*kind.find)(AnimSystem::FindNameId(name));
    // The sign test is needed on its own: for commands the limit is UINT32_MAX, and -1 cast to
    // unsigned would not exceed it.
    if (index < 0 || static_cast<uint32_t>(index) > kind.limit) {
      context.ErrorF("Cached %s %s not found.", kind.noun, name);
      continue;
    }
    out[count++] = static_cast<Index>(index);
  }
  return count;
}

}  // namespace

uint32_t AnimBoneHash(const char* name) {
  // HashNameNoCase leaves its output alone for a null or empty name, so this starting value is
  // what such a name returns.
  uint32_t hash = kNoBoneHash;
  HashNameNoCase(name, nullptr, hash);
  return hash;
}

bool ResolveBonePair(BonePairRef& out, AnimCompileContext& context, const char* source_id,
                     const char* from_bone, const char* to_bone, bool in_model_space) {
  if (source_id == nullptr || source_id[0] == '\0') return false;
  const AnimSetTemplate* anim_set = context.graph ? context.graph->animSetTemplate : nullptr;
  // Resolved into a local first, so `out` stays untouched when the source id fails.
  int32_t source = -1;
  if (!ResolveSourceId(source, source_id, context, anim_set)) return false;
  out.source = source;
  out.fromBone = AnimBoneHash(from_bone);
  if (out.fromBone == kUnknownBone) {
    context.ErrorF("Unknown 'bone from' %s.", from_bone);
    return false;
  }
  out.toBone = AnimBoneHash(to_bone);
  if (out.toBone == kUnknownBone) {
    context.ErrorF("Unknown 'bone to' %s.", to_bone);
    return false;
  }
  out.inModelSpace = in_model_space ? 1 : 0;
  return true;
}

bool ResolveIkBinding(const BaseContainer& binding, const CompiledControlTemplate& control,
                      IkBindingRef& out) {
  const int32_t target = AnimSystem::NameId(TextOf(binding, "IkTarget"));
  const AnimIkChainInfo* chain = FindChain(control, TextOf(binding, "IkChain"));
  // `out` is assigned only once the chain is known, so a failed binding keeps its previous
  // contents.
  if (chain == nullptr) return false;
  out = IkBindingRef{target, chain};
  return true;
}

bool ResolveIkTargetBinding(const BaseContainer& binding, AnimCompileContext& context,
                            IkTargetBindingRef& out) {
  out.target = AnimSystem::NameId(TextOf(binding, "IkTarget"));
  out.chain = context.graph ? FindChain(context.graph->controlTemplate, TextOf(binding, "IkChain"))
                            : nullptr;
  out.modelSpaceOffsetRotation = RotationFromDegrees(VectorOf(binding, "ModelSpaceOffsetRot"));
  out.modelSpaceOffsetPosition = VectorOf(binding, "ModelSpaceOffsetPos");
  out.targetOffsetRotation = RotationFromDegrees(VectorOf(binding, "TargetOffsetRot"));
  out.targetOffsetPosition = VectorOf(binding, "TargetOffsetPos");
  // The two poses resolve independently; one that fails becomes the unresolved pair and does not
  // affect the other.
  out.targetOffsetPose = ResolveBindingPose(binding, context, "TargetOffsetPose");
  out.modelSpaceOffsetPose = ResolveBindingPose(binding, context, "ModelSpaceOffsetPose");
  return true;
}

void BindCachedVarsAndCommands(const BaseContainer& storage, AnimCompileContext& context,
                               CachedVarCmdBinding& out) {
  // Cleared before the early return, so without a graph or with a container of another class
  // nothing counts as bound.
  out.variableCount = 0;
  out.commandCount = 0;
  if (context.graph == nullptr || !HasClassOf<AnimSrcVarCmdTempStorageClass>(storage)) return;
  const CompiledControlTemplate& control = context.graph->controlTemplate;
  using Class = AnimSrcVarCmdTempStorageClass;
  // Variable indices go into bytes, hence the limit of 255; command indices are stored in 32 bits
  // and need no lower limit.
  const CachedKind kVariables{Class::variables_index, "variable",
                              &CompiledControlTemplate::FindVariable, kMaxCachedVariableIndex};
  const CachedKind kCommands{Class::commands_index, "command",
                             &CompiledControlTemplate::FindCommand, UINT32_MAX};
  out.variableCount = BindNames(storage, kVariables, control, context, out.variables);
  out.commandCount = BindNames(storage, kCommands, control, context, out.commands);
}

int32_t RegisterPrediction(const BaseContainer& prediction, AnimCompileContext& context) {
  if (context.graph == nullptr) return -1;
  const char* bone = TextOf(prediction, "Bone");
  AnimPrediction record;
  record.name = AnimSystem::NameId(ResourceName::GetPath(prediction.GetName()).c_str());
  record.bone = AnimSystem::NameId(bone);
  record.event = AnimSystem::NameId(TextOf(prediction, "Event"));
  const uint32_t time = FindTypedVariable(prediction, "PercentTime", VariableType::kScalar);
  record.percentTime = time == BaseClass::kNotFound ? 0.0f : prediction.GetFloat(time);
  // The bone is kept both as a name id and as a hash; without a bone name the hash is 0.
  record.boneHash = AnimBoneHash(bone);
  record.translation = BoolOf(prediction, "Translation") ? 1 : 0;
  record.rotation = BoolOf(prediction, "Rotation") ? 1 : 0;
  record.mainPath = BoolOf(prediction, "MainPath") ? 1 : 0;
  return context.graph->AddPrediction(record);
}

}  // namespace tsr
