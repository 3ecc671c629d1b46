/*
 * Fetches one module's settings object for a script. GetModule first turns the typename in
 * argument 1 into a reflected class through the game project, then reads argument 0 as the
 * settings container and searches it for an object of that class. A failure at either step leaves
 * the result a null handle.
 */
#include "scriptapi/containers/user_settings_api.h"

#include "config/project/game_project.h"
#include "config/user/user_settings.h"
#include "reflection/classes/base_class.h"
#include "script/context/script_context.h"
#include "script/natives/resource_object_check.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"

namespace tsr::API::ContainersAPI {
namespace {

// The reflected class the game project maps a typename argument to; null when it maps to none
// or to something that is no class.
const BaseClass* GetClassOfTypenameArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  const GameProject* project = GetGameProject();
  // Both tests must come before the dereference below, and without a game project no typename can
  // be mapped.
  if (IsNullArg(cell) || project == nullptr) return nullptr;
  const auto* script_type = *static_cast<const VarType* const*>(cell);
  return ItemCast<BaseClass>(project->FindClassByTypename(script_type));
}

UserSettings* GetUserSettingsArg(const ScriptArgs* args, uint32_t index) {
  // The hash must be that of the type cast to, since static_cast itself checks nothing.
  return static_cast<UserSettings*>(GetResourceObjectArg(args, index, UserSettings::kClassHash));
}

}  // namespace

void GetModule(ScriptArgs* args, Funct* funct) {
  const BaseClass* module_class = GetClassOfTypenameArg(args, 1);
  BaseContainer* module = nullptr;
  if (module_class != nullptr) {
    if (UserSettings* settings = GetUserSettingsArg(args, 0)) {
      module = settings->FindObjectByClass(module_class);
    }
  }
  SetNativeHandleResult(funct->result, module);
}

UserSettingsAPI::UserSettingsAPI() : APIRegistrator("UserSettings") {}

void UserSettingsAPI::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(type, "GetModule", reinterpret_cast<void*>(&GetModule), 0, true);
}

UserSettingsAPI UserSettingsAPIRegistrator;

}  // namespace tsr::API::ContainersAPI
