#pragma once
// The script class "GameProject": static natives over the game project's add-ons (named to and
// by scripts through their GUID texts) and its configuration containers; and the registrator of
// "GameSessionStorage", a class the scripts define wholly, which only records the class.
//
// Without an installed game project the natives answer as for a project without add-ons and
// without settings: empty arrays, empty texts, null containers.

#include "script/natives/script_args.h"
#include "script/registration/api_registrator.h"

namespace tsr::API {

namespace GameProjectNatives {

// (array<string> guids): the array holds the GUID texts of the available add-ons, in list
// order; a record without GUID (or a hole in the list) gives the empty text.
void GetAvailableAddons(ScriptArgs* args, Funct* funct);
// (array<string> guids): the same for the loaded add-ons.
void GetLoadedAddons(ScriptArgs* args, Funct* funct);
// (string guid) -> string: the ID / TITLE of the first available add-on whose GUID is exactly
// the text (case counts); empty when there is none.
void GetAddonID(ScriptArgs* args, Funct* funct);
void GetAddonTitle(ScriptArgs* args, Funct* funct);
// (string guid) -> bool: the base game's id or the configured vanilla id.
void IsVanillaAddon(ScriptArgs* args, Funct* funct);
// (string name) -> BaseContainer: the source held by the settings' object variable of that
// name (own or inherited); null for another name, type or kind of object.
void GetModuleConfig(ScriptArgs* args, Funct* funct);
// () -> BaseContainer: the project's configuration container.
void GetGameProjectSettings(ScriptArgs* args, Funct* funct);

}  // namespace GameProjectNatives

class GameProjectAPI final : public APIRegistrator {
 public:
  GameProjectAPI();

 protected:
  void BindNatives(ScriptContext* context, Class* type) override;
};

class GameSessionStorageAPI final : public APIRegistrator {
 public:
  GameSessionStorageAPI();

 protected:
  // Scripts define the whole class: there is nothing to bind.
  void BindNatives(ScriptContext* context, Class* type) override {}
};

// Named here so that a program naming them keeps the registrators (see script_enums.h).
extern GameProjectAPI GameProjectAPIRegistrator;
extern GameSessionStorageAPI GameSessionStorageRegistrator;

}  // namespace tsr::API
