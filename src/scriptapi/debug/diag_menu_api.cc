/*
 * Answers script calls on the diagnostic menu with either nothing or a zero. A constant table
 * pairs script method names with one of three shared handlers; BindNatives, through
 * LinkDiagMenuMethods, walks it and registers each pair on the given class. The handlers ignore
 * their arguments, so a value set by a script is not there to be read back.
 */
#include "scriptapi/debug/diag_menu_api.h"

#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"

namespace tsr {

namespace DiagMenuNatives {

void NoEffect(ScriptArgs* /*args*/, Funct* /*funct*/) {}

void ZeroInt(ScriptArgs* /*args*/, Funct* funct) {
  SetIntResult(funct->result, 0);
}

void ZeroFloat(ScriptArgs* /*args*/, Funct* funct) {
  SetFloatResult(funct->result, 0.0f);
}

}  // namespace DiagMenuNatives

namespace API {

void LinkDiagMenuMethods(APIRegistrator* /*registrator*/, ScriptContext* context,
                         const char* /*name*/, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  using namespace DiagMenuNatives;
  // The handler has to fit what the script method returns: GetRangeValue needs the float writer
  // and GetBool the int one. Methods paired with NoEffect leave the result variable untouched.
  static constexpr Native kNatives[] = {
      {"RegisterMenu", NoEffect},
      {"RegisterItem", NoEffect},
      {"Unregister", NoEffect},
      {"RegisterBool", NoEffect},
      {"RegisterRange", NoEffect},
      {"SetValue", NoEffect},
      {"SetRangeValue", NoEffect},
      {"SetEngineValue", NoEffect},
      {"SetEngineRangeValue", NoEffect},
      {"SelectMenuByName", NoEffect},
      {"SelectMenuById", NoEffect},
      {"GetBool", ZeroInt},
      {"GetValue", ZeroInt},
      {"GetEngineValue", ZeroInt},
      {"GetRangeValue", ZeroFloat},
      {"GetEngineRangeValue", ZeroFloat},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

DiagMenuAPI::DiagMenuAPI(ScriptRegistrator** list) : APIRegistrator("DiagMenu", list) {}

void DiagMenuAPI::BindNatives(ScriptContext* context, Class* type) {
  LinkDiagMenuMethods(this, context, "DiagMenu", type);
}

DiagMenuAPI DiagMenuAPIRegistrator;

}  // namespace API

}  // namespace tsr
