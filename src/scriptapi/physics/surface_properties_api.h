#pragma once
// The script class "SurfaceProperties": the scripts hold a surface as a native handle (the raw
// address, never counted) and ask it for its physics material.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace SurfacePropertiesNatives {
// Argument 0 is the surface; the result is the handle of its physics material, null when the
// handle no longer reaches a live surface (a released one is reported).
void GetPhysics(ScriptArgs* args, Funct* funct);
}  // namespace SurfacePropertiesNatives

class SurfacePropertiesAPI final : public APIRegistrator {
 public:
  SurfacePropertiesAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern SurfacePropertiesAPI SurfacePropertiesAPIRegistrator;

}  // namespace tsr
