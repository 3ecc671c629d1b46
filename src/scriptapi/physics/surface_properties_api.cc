/*
 * Lets scripts fetch a surface's physics material. The registrator names the script class in its
 * constructor and attaches the single native in BindNatives.
 */
#include "scriptapi/physics/surface_properties_api.h"

#include "physics/materials/surface_properties.h"
#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"

namespace tsr {

namespace SurfacePropertiesNatives {

void GetPhysics(ScriptArgs* args, Funct* funct) {
  // The static_cast checks nothing itself; it relies on the lookup being given the
  // SurfaceProperties class hash.
  auto* surface =
      static_cast<SurfaceProperties*>(GetResourceObjectArg(args, 0, SurfaceProperties::kClassHash));
  SetNativeHandleResult(funct->result,
                        surface != nullptr ? surface->GetPhysicsMaterial() : nullptr);
}

}  // namespace SurfacePropertiesNatives

SurfacePropertiesAPI::SurfacePropertiesAPI() : APIRegistrator("SurfaceProperties") {}

void SurfacePropertiesAPI::BindNatives(ScriptContext* context, Class* type) {
  // The cast to void* hides the signature from the compiler, so GetPhysics must keep the
  // ScriptArgs and Funct form.
  context->RegisterNativeMethod(
      type, "GetPhysics", reinterpret_cast<void*>(&SurfacePropertiesNatives::GetPhysics), 0, true);
}

SurfacePropertiesAPI SurfacePropertiesAPIRegistrator;

}  // namespace tsr
