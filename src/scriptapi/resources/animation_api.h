#pragma once
// The script class "AnimationSource": the frame count of an animation resource.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr::API::ResourcesAPI {

// The animation's frame count; 0 for a null, released or non-animation object.
void GetNumAnimFrames(ScriptArgs* args, Funct* funct);

class AnimationAPI final : public APIRegistrator {
 public:
  AnimationAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern AnimationAPI AnimationAPIRegistrator;

}  // namespace tsr::API::ResourcesAPI
