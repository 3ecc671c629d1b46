#pragma once
// The script class "Math3D": declared by script code, its static natives bound here in the Link
// pass. The natives themselves live in math3d_matrices.h, math3d_quaternions.h and
// math3d_geometry.h.

#include "script/registration/api_registrator.h"

namespace tsr {

class Class;
class ScriptContext;

// Binds every Math3D native to the class, in the order scripts have always seen them.
void LinkMath3DMethods(ScriptContext* context, Class* type);

namespace API {

class Math3DAPI final : public APIRegistrator {
 public:
  Math3DAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern Math3DAPI Math3DRegistrator;

}  // namespace API

}  // namespace tsr
