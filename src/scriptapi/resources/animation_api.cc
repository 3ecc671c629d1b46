/*
 * Gives scripts the frame count of an animation resource through one native, which BindNatives
 * registers on the script class named in the constructor.
 */
#include "scriptapi/resources/animation_api.h"

#include "animation/resource/animation.h"
#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "scriptapi/resources/base_resource_object_api.h"

namespace tsr::API::ResourcesAPI {

void GetNumAnimFrames(ScriptArgs* args, Funct* funct) {
  // The class hash makes the lookup return null for an object of another kind, so the static_cast
  // only ever sees an Animation or null.
  auto* animation = static_cast<Animation*>(GetResourceObjectArg(args, 0, Animation::kClassHash));
  SetIntResult(funct->result,
               animation != nullptr ? static_cast<int32_t>(animation->GetFrameCount()) : 0);
}

AnimationAPI::AnimationAPI() : APIRegistrator("AnimationSource") {}

void AnimationAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "GetNumAnimFrames", reinterpret_cast<void*>(GetNumAnimFrames),
                                0, true);
}

AnimationAPI AnimationAPIRegistrator;

}  // namespace tsr::API::ResourcesAPI
