#pragma once
// The animation editor's workspace: which anim set, graph and tables are being edited, the
// preview models, and the set-ups for testing attachments, audio projects and IK targets. Pure
// data the editor reads and writes; nothing here evaluates a graph.

#include <cstdint>

#include "animation/definitions/anim_source.h"

namespace tsr {

TSR_ANIM_SOURCE(AnimSrcWorkspacePreviewModel, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceChildPreviewModel, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceAttachmentTesting, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceAttachmentTest, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceAudioTesting, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceAudioProject, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceIkTesting, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceIkTargetTest, BaseSource);
TSR_ANIM_SOURCE(AnimSrcWorkspaceIkTargetPlaneTest, BaseSource);

// Workspace files store plain BaseSource containers, so the descriptor is registered under
// that name and makes plain containers.
class AnimSrcWorkspaceClass : public BaseClass {
  TSR_TYPED_ITEM(AnimSrcWorkspaceClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "BaseSource";

  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t audio_testing_index = kNotFound;
  inline static uint32_t attachment_testing_index = kNotFound;
  inline static uint32_t ik_testing_index = kNotFound;
};

class AnimSrcWorkspacePreviewModelClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspacePreviewModel, BaseClass);
};

class AnimSrcWorkspaceChildPreviewModelClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceChildPreviewModel, BaseClass);
};

class AnimSrcWorkspaceAttachmentTestingClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceAttachmentTesting, BaseClass);
};

class AnimSrcWorkspaceAttachmentTestClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceAttachmentTest, BaseClass);
};

class AnimSrcWorkspaceAudioTestingClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceAudioTesting, BaseClass);
};

class AnimSrcWorkspaceAudioProjectClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceAudioProject, BaseClass);
};

class AnimSrcWorkspaceIkTestingClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceIkTesting, BaseClass);
};

class AnimSrcWorkspaceIkTargetTestClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceIkTargetTest, BaseClass);
};

class AnimSrcWorkspaceIkTargetPlaneTestClass : public BaseClass {
  TSR_ANIM_SOURCE_CLASS_BODY(AnimSrcWorkspaceIkTargetPlaneTest, BaseClass);

 public:
  inline static uint32_t normal_index = kNotFound;
};

}  // namespace tsr
