/*
 * Declares the source types of a control template and the reflection classes that describe their
 * variables. The reflection classes keep variable positions in static index fields, shared by the
 * whole program and starting as kNotFound, so registration has to fill them before a value is read
 * through them. Template variables are the special case: a single source type carries a kind
 * number, while four concrete classes, stamped out by a macro from one abstract base, describe the
 * kinds.
 */
#pragma once
// The control template of a graph: typed variables, commands, IK chains, bone masks and global
// tags, and the IK bindings and temporary storages through which nodes name them. A variable
// describes itself for the compiled control template (FillVariableInfo).

#include <cstdint>

#include "animation/definitions/anim_source.h"
#include "animation/runtime/compiled_control_template.h"

namespace tsr {

// The variable table keeps indices in one byte.
inline constexpr uint32_t kAnimMaxVariables = 255;

// A class and a name are not enough to build one: the constructor also asks for the kind, so
// whoever creates a variable must settle its type first.
class AnimSrcGCTVar : public BaseSource {
  TSR_TYPED_ITEM(AnimSrcGCTVar, BaseSource);

 public:
  AnimSrcGCTVar(BaseClass* var_class, const ResourceName& name, uint32_t kind)
      : BaseSource(var_class, name), kind(kind) {}

  // The variable's record with its inherited values; a string default is pooled as a name id.
  bool FillVariableInfo(AnimVariableInfo& out) const;

  // Has no default, so a further constructor would have to set it too. It is stored as passed, and
  // the caller must give one of the four kAnimVariable numbers used below.
  uint32_t kind;
};

TSR_ANIM_SOURCE(AnimSrcGCT, BaseSource);
TSR_ANIM_SOURCE(AnimSrcGCTCmd, BaseSource);
TSR_ANIM_SOURCE(AnimSrcGCTIkChain, BaseSource);
TSR_ANIM_SOURCE(AnimSrcGCTBoneMask, BaseSource);
TSR_ANIM_SOURCE(AnimSrcIkBinding, BaseSource);
TSR_ANIM_SOURCE(AnimSrcIkTargetBinding, BaseSource);
TSR_ANIM_SOURCE(AnimSrcVarCmdTempStorage, BaseSource);

class AnimSrcGCTClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGCT, BaseClass);

 public:
  inline static uint32_t variables_index = kNotFound;
  inline static uint32_t commands_index = kNotFound;
  inline static uint32_t ik_chains_index = kNotFound;
  inline static uint32_t bone_masks_index = kNotFound;
  inline static uint32_t global_tags_index = kNotFound;
};

// Abstract: every variable is of one of the four kinds.
class AnimSrcGCTVarClass : public BaseClass {
  TSR_TYPED_ITEM(AnimSrcGCTVarClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  uint32_t GetNamingKind() const override { return 1; }
  // The kind classes would inherit this true, so each has to override it with false to count as
  // concrete.
  bool IsAbstract() const override { return true; }
};

// Kind is pasted into the class name and kind_number becomes kKind: Int with kAnimVariableInt
// gives AnimSrcGCTVarIntClass. Each expansion gets four index fields of its own, so an index from
// the Int class must not be used on a Float variable. RegisterVariables and CreateContainer are
// only declared here, so a new kind needs both defined as well. The closing brace has no semicolon
// because each use supplies it.
#define TSR_ANIM_VAR_KIND_CLASS(Kind, kind_number)                                     \
  class AnimSrcGCTVar##Kind##Class : public AnimSrcGCTVarClass {                       \
    TSR_TYPED_ITEM(AnimSrcGCTVar##Kind##Class, AnimSrcGCTVarClass);                    \
                                                                                       \
   public:                                                                             \
    using AnimSrcGCTVarClass::AnimSrcGCTVarClass;                                      \
    static constexpr uint32_t kKind = kind_number;                                     \
    bool IsAbstract() const override { return false; }                                 \
    void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override; \
    RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;          \
                                                                                       \
    inline static uint32_t default_value_index = kNotFound;                            \
    inline static uint32_t min_value_index = kNotFound;                                \
    inline static uint32_t max_value_index = kNotFound;                                \
    inline static uint32_t synchronized_index = kNotFound;                             \
  }

TSR_ANIM_VAR_KIND_CLASS(Int, kAnimVariableInt);
TSR_ANIM_VAR_KIND_CLASS(Float, kAnimVariableFloat);
TSR_ANIM_VAR_KIND_CLASS(String, kAnimVariableString);
TSR_ANIM_VAR_KIND_CLASS(Bool, kAnimVariableBool);

#undef TSR_ANIM_VAR_KIND_CLASS

class AnimSrcGCTCmdClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGCTCmd, BaseClass);

 public:
  uint32_t GetNamingKind() const override { return 1; }
  inline static uint32_t synchronized_index = kNotFound;
};

// Chain axes in ChainAxis order.
enum class AnimChainAxis : int32_t { kPlusX, kPlusY, kPlusZ, kMinusX, kMinusY, kMinusZ };

class AnimSrcGCTIkChainClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGCTIkChain, BaseClass);

 public:
  uint32_t GetNamingKind() const override { return 1; }
  inline static uint32_t joints_index = kNotFound;
  inline static uint32_t twist_bones_index = kNotFound;
  inline static uint32_t middle_joint_index = kNotFound;
  // The position of the axis variable, not an axis. AnimChainAxis values count from 0, so kMinusX
  // is 3, and the two must not be mixed.
  inline static uint32_t chain_axis_index = kNotFound;
  inline static uint32_t is_hierarchy_index = kNotFound;
};

class AnimSrcGCTBoneMaskClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcGCTBoneMask, BaseClass);

 public:
  uint32_t GetNamingKind() const override { return 1; }
  inline static uint32_t bones_index = kNotFound;
};

class AnimSrcIkBindingClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcIkBinding, BaseClass);

 public:
  inline static uint32_t ik_target_index = kNotFound;
  inline static uint32_t ik_chain_index = kNotFound;
};

class AnimSrcIkTargetBindingClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcIkTargetBinding, BaseClass);

 public:
  // Separate from the fields of the same names in AnimSrcIkBindingClass; each class's indices hold
  // only for its own containers.
  inline static uint32_t ik_target_index = kNotFound;
  inline static uint32_t ik_chain_index = kNotFound;
};

class AnimSrcVarCmdTempStorageClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcVarCmdTempStorage, BaseClass);

 public:
  inline static uint32_t variables_index = kNotFound;
  inline static uint32_t commands_index = kNotFound;
};

}  // namespace tsr
