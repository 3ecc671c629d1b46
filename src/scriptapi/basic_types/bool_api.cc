/*
 * Turns a script bool into text and binds that native to the script type "bool". Constructing the
 * global registrator passes the type name to its base, and BindNatives later registers the
 * function.
 */
#include "scriptapi/basic_types/bool_api.h"

#include "script/context/script_context.h"
#include "scriptapi/basic_types/basic_values.h"

namespace tsr {

namespace BoolNatives {

void ToString(ScriptArgs* args, Funct* funct) {
  const bool value = GetBoolArg(args, 0);
  const char* text;
  // Argument 1 picks the digits: (true, true) gives "1", (true, false) gives "true".
  if (GetBoolArg(args, 1)) {
    text = value ? "1" : "0";
  } else {
    text = value ? "true" : "false";
  }
  BasicValues::WriteTextResult(funct, text);
}

}  // namespace BoolNatives

namespace API {

BoolAPI::BoolAPI() : APIRegistrator("bool") {}

void BoolAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "ToString", reinterpret_cast<void*>(&BoolNatives::ToString),
                                0, true);
  context->AttachMethodData(type, "ToString", BoolNatives::kToStringBlock);
}

BoolAPI BoolAPIRegistrator;

}  // namespace API

}  // namespace tsr
