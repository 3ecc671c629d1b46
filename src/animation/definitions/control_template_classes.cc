/*
 * Declares the variables of the control template classes and turns a declared template variable
 * into a flat AnimVariableInfo record. Registration has to come first: it fills the static indices
 * whose addresses the rows carry, and FillVariableInfo reads its container through them. The four
 * variable kinds share one data class, AnimSrcGCTVar, and are told apart by descriptor class and
 * kind value, which must agree. The IK binding rows are also read by property name in
 * node_sub_objects.cc, so renaming a row here means changing the lookup there.
 */
#include "animation/definitions/control_template_classes.h"

#include <cstring>

#include "animation/definitions/definition_rows.h"
#include "animation/names/anim_system.h"

namespace tsr {

using anim_rows::Default;
using anim_rows::Objects;
using anim_rows::Row;

namespace {

// Keeps the exact bit pattern instead of converting the number: 1.0f becomes 0x3F800000, not 1. A
// reader has to know the variable's kind to turn the cell back into a float.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// `Kind` is the descriptor class whose static indices are used, so `var` must be a container of
// that class. Integers keep their two's complement bits: a minimum of -1 is stored as 0xFFFFFFFF.
template <class Kind>
void FillNumberCells(const BaseSource& var, bool is_float, AnimVariableInfo& out) {
  if (is_float) {
    out.defaultValue = FloatBits(var.GetFloat(Kind::default_value_index));
    out.minValue = FloatBits(var.GetFloat(Kind::min_value_index));
    out.maxValue = FloatBits(var.GetFloat(Kind::max_value_index));
  } else {
    out.defaultValue = static_cast<uint32_t>(var.GetInt(Kind::default_value_index));
    out.minValue = static_cast<uint32_t>(var.GetInt(Kind::min_value_index));
    out.maxValue = static_cast<uint32_t>(var.GetInt(Kind::max_value_index));
  }
  out.synchronized = var.GetBool(Kind::synchronized_index) ? 1 : 0;
}

}  // namespace

// The name and kind are written before the class check, so a false return still leaves those two
// fields set and the value cells as the caller had them.
bool AnimSrcGCTVar::FillVariableInfo(AnimVariableInfo& out) const {
  const DynStringBase& name = ResourceName::GetPath(GetName());
  out.nameId = AnimSystem::NameIdN(name.c_str(), name.Length());
  out.kind = static_cast<uint8_t>(kind);
  // The kind's variable indices hold only for a container of the kind's own class.
  static constexpr uint32_t kKindClasses[] = {
      AnimSrcGCTVarIntClass::kClassHash, AnimSrcGCTVarFloatClass::kClassHash,
      AnimSrcGCTVarStringClass::kClassHash, AnimSrcGCTVarBoolClass::kClassHash};
  // The range test must stay first, because it guards the index into `kKindClasses`. That table is
  // indexed by kind value, so its order has to follow the order of the kinds: integer, float,
  // string, boolean.
  if (kind > kAnimVariableBool || GetClass() == nullptr || !GetClass()->IsA(kKindClasses[kind])) {
    return false;
  }
  switch (kind) {
    case kAnimVariableInt:
      FillNumberCells<AnimSrcGCTVarIntClass>(*this, false, out);
      break;
    case kAnimVariableFloat:
      FillNumberCells<AnimSrcGCTVarFloatClass>(*this, true, out);
      break;
    // The default text is stored as a name id, since a cell holds only 32 bits. A string has no
    // range, so both bounds get the no-name id, and its class declares no Synchronized variable,
    // so that flag is 0.
    case kAnimVariableString:
      out.defaultValue = static_cast<uint32_t>(
          AnimSystem::NameId(GetString(AnimSrcGCTVarStringClass::default_value_index)));
      out.minValue = static_cast<uint32_t>(kNoNameId);
      out.maxValue = static_cast<uint32_t>(kNoNameId);
      out.synchronized = 0;
      break;
    // Only the boolean kind gets here, as larger values were refused above. Its class has no range
    // variables, so the bounds are fixed at 0 and 1.
    default:
      out.defaultValue = GetBool(AnimSrcGCTVarBoolClass::default_value_index) ? 1 : 0;
      out.minValue = 0;
      out.maxValue = 1;
      out.synchronized = GetBool(AnimSrcGCTVarBoolClass::synchronized_index) ? 1 : 0;
      break;
  }
  return true;
}

void AnimSrcGCTClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  VariableRow variables = Objects("Variables", "AnimSrcGCTVar", &variables_index);
  // With 255 entries the highest index is 254, which fits the byte that cached bindings use for a
  // variable index.
  variables.range_text = "MaxSize=255";
  const VariableRow kRows[] = {
      variables,
      Objects("Commands", "AnimSrcGCTCmd", &commands_index),
      Objects("IkChains", "AnimSrcGCTIkChain", &ik_chains_index),
      Objects("BoneMasks", "AnimSrcGCTBoneMask", &bone_masks_index),
      {.type = VariableType::kStringArray,
       .name = "GlobalTags",
       .editor_kind = "editbox",
       .description =
           "Globally set tags, even to a parent graph if this one is set as its attachment.",
       .index = &global_tags_index},
  };
  const uint32_t before = GetVariableCount();
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
  // The flag is set only when this call added variables, so `variables_index` is not used to
  // address one after a registration that added nothing.
  if (GetVariableCount() > before) GetVariable(variables_index).flags = 1;
}

// Defines CreateContainer for one kind. MakeAnimSource does not fit here because the constructor
// also takes the kind, which is how the shared data class learns what it holds. As in that helper,
// running out of memory gives null instead of an exception.
#define TSR_ANIM_VAR_KIND_COMMON(Kind)                                                          \
  RefPtr<BaseContainer> AnimSrcGCTVar##Kind##Class::CreateContainer(const ResourceName& name) { \
    try {                                                                                       \
      return RefPtr<BaseContainer>(new AnimSrcGCTVar(this, name, kKind));                       \
    } catch (const std::bad_alloc&) {                                                           \
      return nullptr;                                                                           \
    }                                                                                           \
  }

TSR_ANIM_VAR_KIND_COMMON(Int)
TSR_ANIM_VAR_KIND_COMMON(Float)
TSR_ANIM_VAR_KIND_COMMON(String)
TSR_ANIM_VAR_KIND_COMMON(Bool)

#undef TSR_ANIM_VAR_KIND_COMMON

namespace {
// Default given as text, shared by integer, float and boolean variables and by commands, so these
// start out synchronized.
const char* const kSyncDefault = "true";
}  // namespace

// FillNumberCells reads these four through GetInt and GetBool, so a row's type must change
// together with the getter there.
void AnimSrcGCTVarIntClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Default(VariableType::kInteger, "DefaultValue", "spinbox", "0", &default_value_index),
      Default(VariableType::kInteger, "MinValue", "spinbox", "0", &min_value_index),
      Default(VariableType::kInteger, "MaxValue", "spinbox", "0", &max_value_index),
      Default(VariableType::kBoolean, "Synchronized", "checkbox", kSyncDefault,
              &synchronized_index),
  };
  RegisterVariableRows<AnimSrcGCTVarClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcGCTVarFloatClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kScalar, "DefaultValue", "editbox", &default_value_index),
      Row(VariableType::kScalar, "MinValue", "editbox", &min_value_index),
      Row(VariableType::kScalar, "MaxValue", "editbox", &max_value_index),
      Default(VariableType::kBoolean, "Synchronized", "checkbox", kSyncDefault,
              &synchronized_index),
  };
  RegisterVariableRows<AnimSrcGCTVarClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Without bounds or a Synchronized row, the string kind relies on FillVariableInfo to supply those
// fields.
void AnimSrcGCTVarStringClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kString, "DefaultValue", "editbox", &default_value_index)};
  RegisterVariableRows<AnimSrcGCTVarClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcGCTVarBoolClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kBoolean, "DefaultValue", "checkbox", &default_value_index),
      Default(VariableType::kBoolean, "Synchronized", "checkbox", kSyncDefault,
              &synchronized_index),
  };
  RegisterVariableRows<AnimSrcGCTVarClass>(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcGCTCmdClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {Default(VariableType::kBoolean, "Synchronized", "checkbox",
                                       kSyncDefault, &synchronized_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcGCTIkChainClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The values match the order of the axes in ParseIkAxis, so "-y" is 4 in both; a change to one
  // needs the same change in the other. The row holds only a pointer without a count, so the empty
  // last entry marks the end, and static storage keeps the table alive after this function
  // returns.
  static const ParmEnumInteger kAxisOptions[] = {
      {"+x", 0}, {"+y", 1}, {"+z", 2}, {"-x", 3}, {"-y", 4}, {"-z", 5}, {},
  };
  // The default is the option's text, not its number: "+x" stands for 0.
  VariableRow axis =
      Default(VariableType::kInteger, "ChainAxis", "combobox", "+x", &chain_axis_index);
  axis.options = kAxisOptions;
  const VariableRow kRows[] = {
      Row(VariableType::kStringArray, "Joints", "editbox", &joints_index),
      Row(VariableType::kStringArray, "TwistBones", "combobox", &twist_bones_index),
      Row(VariableType::kString, "MiddleJoint", "editbox", &middle_joint_index),
      axis,
      Default(VariableType::kBoolean, "IsHierarchy", "checkbox", "true", &is_hierarchy_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcGCTBoneMaskClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {Row(VariableType::kStringArray, "Bones", "editbox", &bones_index)};
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

void AnimSrcIkBindingClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kString, "IkTarget", "editbox", &ik_target_index),
      Row(VariableType::kString, "IkChain", "searchcombobox", &ik_chain_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

namespace {

// Makes a row without a static index, so a variable declared this way has to be found by its name.
VariableRow Described(VariableType type, const char* name, const char* editor_kind,
                      const char* description) {
  return {.type = type, .name = name, .editor_kind = editor_kind, .description = description};
}

// A bone name is edited as text with a button beside it; for this editor kind the range text holds
// a name instead of a size limit.
VariableRow BoneName(const char* name, const char* description) {
  return {.type = VariableType::kString,
          .name = name,
          .editor_kind = "editboxWithButton",
          .range_text = "AnimEditorBoneSelect",
          .description = description};
}

// The first two texts form one sentence, continued from the "FromBone" row to the "ToBone" row
// below it, so those rows should stay adjacent and in this order.
constexpr const char* kFromBone = "Measured offset from bone of this name...";
constexpr const char* kToBone = "...to bone of this name.";
constexpr const char* kInModelSpace =
    "When checked, the pose is in model space and does not need to accumulate bones from local "
    "space.";

}  // namespace

// ResolveIkTargetBinding reads these by name and type. For the two poses it appends "FromBone",
// "ToBone" and "InModelSpace" to the pose's own name, which is why one row is called
// "ModelSpaceOffsetPoseInModelSpace". The rotation rows hold degrees, converted to a quaternion
// when the binding is compiled.
void AnimSrcIkTargetBindingClass::RegisterVariables(ClassRegistry* registry,
                                                    const BaseClass* parent) {
  constexpr VariableType kVector = VariableType::kVector3;
  const VariableRow kRows[] = {
      Row(VariableType::kString, "IkTarget", "editbox", &ik_target_index),
      Row(VariableType::kString, "IkChain", "searchcombobox", &ik_chain_index),
      Described(kVector, "TargetOffsetPos", "editbox",
                "Position offset applied to end effector of chain (affected by parent "
                "transforms)"),
      Described(kVector, "TargetOffsetRot", "editbox",
                "Rotation offset applied to end effector of chain, in euler angles (affected by "
                "parent transforms)"),
      Described(VariableType::kResourceName, "TargetOffsetPose", "searchcombobox",
                "Pose which can supply additional offset in local space (affected by parent "
                "transforms)"),
      BoneName("TargetOffsetPoseFromBone", kFromBone),
      BoneName("TargetOffsetPoseToBone", kToBone),
      Described(VariableType::kBoolean, "TargetOffsetPoseInModelSpace", "checkbox", kInModelSpace),
      Described(kVector, "ModelSpaceOffsetPos", "editbox",
                "Position offset applied to chain in model space (unaffected by parent "
                "transforms)"),
      Described(kVector, "ModelSpaceOffsetRot", "editbox",
                "Rotation offset applied to chain in model space, in euler angles (unaffected "
                "by parent transforms)"),
      Described(VariableType::kResourceName, "ModelSpaceOffsetPose", "searchcombobox",
                "Pose which can supply additional offset in model space (unaffected by parent "
                "transforms)"),
      BoneName("ModelSpaceOffsetPoseFromBone", kFromBone),
      BoneName("ModelSpaceOffsetPoseToBone", kToBone),
      Described(VariableType::kBoolean, "ModelSpaceOffsetPoseInModelSpace", "checkbox",
                kInModelSpace),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

// BindCachedVarsAndCommands reads both arrays through these indices after checking the container's
// class. The rows set no size limit; the limit of two bindings for each array is applied there, so
// the order of the names decides which are kept.
void AnimSrcVarCmdTempStorageClass::RegisterVariables(ClassRegistry* registry,
                                                      const BaseClass* parent) {
  const VariableRow kRows[] = {
      Row(VariableType::kStringArray, "Variables", "editbox", &variables_index),
      Row(VariableType::kStringArray, "Commands", "editbox", &commands_index),
  };
  RegisterVariableRows(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
