#pragma once
// The script class "UserSettings": finds one engine module's settings object in a user-settings
// container. The module is named by a script typename, which the game project maps to the
// module's reflected settings class.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr::API::ContainersAPI {

// (UserSettings container, typename) -> BaseContainer handle: the container's object of that
// class; null when the typename maps to no class or the argument is no live UserSettings.
void GetModule(ScriptArgs* args, Funct* funct);

class UserSettingsAPI final : public APIRegistrator {
 public:
  UserSettingsAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern UserSettingsAPI UserSettingsAPIRegistrator;

}  // namespace tsr::API::ContainersAPI
