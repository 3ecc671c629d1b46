#pragma once
// The anim-set definitions: a template declares named groups of animation slots (animation
// names by column names) and RBF slot names; an instance fills a template's slots with
// animation resources for one character, inherits lines from parent instances and holds the
// character's RBF setups.

#include <cstdint>

#include "animation/definitions/anim_resource_container_class.h"
#include "animation/definitions/anim_source.h"

namespace tsr {

TSR_ANIM_SOURCE(AnimSetTemplateSource, BaseSource);
TSR_ANIM_SOURCE(AnimSetTemplateSource_AnimationGroup, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceRBF, BaseSource);
TSR_ANIM_SOURCE(AnimSetInstanceSource, BaseSource);
TSR_ANIM_SOURCE(AnimSetInstanceSource_Line, BaseSource);
TSR_ANIM_SOURCE(AnimSetInstanceSourceRBFArray, BaseSource);

class AnimSetTemplateSourceClass : public AnimResourceContainerClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSetTemplateSource, AnimResourceContainerClass);

 public:
  // A template read over a parent keeps its own groups sorted by name.
  void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                      BaseContainer* parent) const override;

  inline static uint32_t groups_index = kNotFound;
  inline static uint32_t rbf_index = kNotFound;
};

class AnimSetTemplateSource_AnimationGroupClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSetTemplateSource_AnimationGroup, BaseClass);

 public:
  inline static uint32_t name_index = kNotFound;
  inline static uint32_t animations_index = kNotFound;
  inline static uint32_t columns_index = kNotFound;
};

class AnimSrcWorkspaceRBFClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceRBF, BaseClass);

 public:
  uint32_t GetNamingKind() const override { return 1; }

  inline static uint32_t animations_index = kNotFound;
  inline static uint32_t model_index = kNotFound;
  inline static uint32_t source_joint_index = kNotFound;
  inline static uint32_t target_joint_index = kNotFound;
};

class AnimSetInstanceSourceClass : public AnimResourceContainerClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSetInstanceSource, AnimResourceContainerClass);

 public:
  inline static uint32_t template_index = kNotFound;
  inline static uint32_t parent_templates_index = kNotFound;
  inline static uint32_t ik_pose_index = kNotFound;
  inline static uint32_t lines_index = kNotFound;
  inline static uint32_t rbf_index = kNotFound;
};

class AnimSetInstanceSource_LineClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSetInstanceSource_Line, BaseClass);

 public:
  // A saved line keeps only its Resource: its slot comes back from its object name.
  bool ShouldWriteVariable(const BaseContainer* container, const VariableDecl& decl,
                           const void* value) const override;

  inline static uint32_t group_index = kNotFound;
  inline static uint32_t column_index = kNotFound;
  inline static uint32_t animation_index = kNotFound;
  inline static uint32_t resource_index = kNotFound;
};

class AnimSetInstanceSourceRBFArrayClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSetInstanceSourceRBFArray, BaseClass);

 public:
  inline static uint32_t rbf_index = kNotFound;
};

// Sorts counted group references by their Name (inherited as any value), ASCII
// case-insensitively, the empty name first; equal names end in no defined order.
void SortAnimationGroupsByName(uint32_t count, RefPtr<SharedItem>* items);

}  // namespace tsr
