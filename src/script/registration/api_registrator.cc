/*
 * Looks up a named class in the context being linked and passes it to the derived registrator's
 * BindNatives.
 */
#include "script/registration/api_registrator.h"

#include "script/context/script_context.h"

namespace tsr {

APIRegistrator::APIRegistrator(const char* class_name, ScriptRegistrator** list)
    : ScriptRegistrator(0, list), class_name_(class_name) {}

bool APIRegistrator::Link(ScriptRegistratorArgs& args) {
  if ((args.flags & kScriptRegistratorBind) == 0) return true;
  // Assigned even when the lookup fails, so a class from an earlier context does not linger.
  scriptClass = args.context->FindClass(class_name_);
  if (scriptClass != nullptr) BindNatives(args.context, scriptClass);
  return true;
}

}  // namespace tsr
