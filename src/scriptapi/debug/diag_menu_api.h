#pragma once
// The script class "DiagMenu": the diagnostic menu of registered switches and ranges. This
// configuration has no menu: registrations and selections do nothing and every query answers 0.
// All natives are static, of the ScriptArgs form.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr {

namespace DiagMenuNatives {

void NoEffect(ScriptArgs* args, Funct* funct);
// -> int 0 (GetBool, GetValue, GetEngineValue).
void ZeroInt(ScriptArgs* args, Funct* funct);
// -> float 0 (GetRangeValue, GetEngineRangeValue).
void ZeroFloat(ScriptArgs* args, Funct* funct);

}  // namespace DiagMenuNatives

namespace API {

// Binds the DiagMenu natives to the class, in their order.
void LinkDiagMenuMethods(APIRegistrator* registrator, ScriptContext* context, const char* name,
                         Class* type);

class DiagMenuAPI final : public APIRegistrator {
 public:
  explicit DiagMenuAPI(ScriptRegistrator** list = nullptr);

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern DiagMenuAPI DiagMenuAPIRegistrator;

}  // namespace API

}  // namespace tsr
