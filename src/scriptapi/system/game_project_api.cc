/*
 * Lets scripts read the game project: the GUID lists of its add-ons, the id and title of one
 * add-on, and its settings as native handles. The natives that need the project fetch it anew
 * through GetGameProject on every call, so no pointer is kept between calls. A missing project
 * gives an empty list, an empty text or a null handle, and no error is raised here. BindNatives
 * ties the natives to the script class by name.
 */
#include "scriptapi/system/game_project_api.h"

#include <cstdint>

#include "config/project/game_project.h"
#include "reflection/containers/property_set.h"
#include "script/containers/script_array_args.h"
#include "script/containers/script_string.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr::API {
namespace {

// Points into the project's own list, not a copy, so use it within the call and don't store it.
const GenericArray<GameProjectData*>* AvailableAddons() {
  const GameProject* project = GetGameProject();
  return project != nullptr ? &project->GetAvailableAddons() : nullptr;
}

const GenericArray<GameProjectData*>* LoadedAddons() {
  const GameProject* project = GetGameProject();
  return project != nullptr ? &project->GetLoadedAddons() : nullptr;
}

// Fills argument 0, an array<string>, with the GUID texts of `addons` (none when null).
void WriteAddonGuids(const ScriptArgs* args, const GenericArray<GameProjectData*>* addons) {
  ScriptContainerInstance* array = GetScriptArrayArg(args, 0, ElementForm::kString);
  // Without a usable string array nothing is written.
  if (array == nullptr) return;
  GenericArray<ScriptString>& texts = array->Elements<ScriptString>();
  const uint32_t count = addons != nullptr ? addons->Count() : 0;
  // Sized before the loop so that every index below count exists. With three old texts and two
  // add-ons, slots 0 and 1 are overwritten and the third is dropped.
  ResizeScriptStrings(texts, count);
  for (uint32_t i = 0; i < count; ++i) {
    const GameProjectData* addon = (*addons)[i];
    // A null entry still takes its slot, as an empty text, so script indexes match positions in
    // the project's list.
    ScriptStrings::Assign(&texts[i], addon != nullptr ? addon->GetAddonGuid() : "");
  }
}

// The available add-on a GUID argument names, or null.
const GameProjectData* FindAvailableAddon(const ScriptArgs* args) {
  const GenericArray<GameProjectData*>* addons = AvailableAddons();
  return addons != nullptr ? FindAddonEntry(*addons, GetTextArgOrEmpty(args, 0)) : nullptr;
}

PropertySet* ProjectSettings() {
  const GameProject* project = GetGameProject();
  return project != nullptr ? project->GetGameProjectSettings() : nullptr;
}

}  // namespace

namespace GameProjectNatives {

void GetAvailableAddons(ScriptArgs* args, Funct* /*funct*/) {
  WriteAddonGuids(args, AvailableAddons());
}

void GetLoadedAddons(ScriptArgs* args, Funct* /*funct*/) {
  WriteAddonGuids(args, LoadedAddons());
}

void GetAddonID(ScriptArgs* args, Funct* funct) {
  const GameProjectData* addon = FindAvailableAddon(args);
  SetStringResult(funct->result, addon != nullptr ? addon->GetAddonId() : "");
}

void GetAddonTitle(ScriptArgs* args, Funct* funct) {
  const GameProjectData* addon = FindAvailableAddon(args);
  SetStringResult(funct->result, addon != nullptr ? addon->GetAddonTitle() : "");
}

void IsVanillaAddon(ScriptArgs* args, Funct* funct) {
  // The argument goes straight to the check without a lookup, so an id absent from the add-on
  // lists is tested too.
  SetBoolResult(funct->result, IsVanillaAddonId(GetTextArgOrEmpty(args, 0)));
}

void GetModuleConfig(ScriptArgs* args, Funct* funct) {
  const PropertySet* settings = ProjectSettings();
  BaseSource* config = nullptr;
  // Settings without a class are treated like missing ones: the variable lookup is skipped and the
  // result is a null handle.
  if (settings != nullptr && settings->GetClass() != nullptr) {
    config = GetObjectVariableAsSource(*settings, GetTextArgOrEmpty(args, 0));
  }
  SetNativeHandleResult(funct->result, config);
}

void GetGameProjectSettings(ScriptArgs* /*args*/, Funct* funct) {
  SetNativeHandleResult(funct->result, ProjectSettings());
}

}  // namespace GameProjectNatives

GameProjectAPI::GameProjectAPI() : APIRegistrator("GameProject") {}

void GameProjectAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // The ScriptNative field makes the compiler check each row's signature; the cast to void* below
  // would accept any function.
  static constexpr Native kNatives[] = {
      {"GetAvailableAddons", GameProjectNatives::GetAvailableAddons},
      {"GetLoadedAddons", GameProjectNatives::GetLoadedAddons},
      {"GetAddonID", GameProjectNatives::GetAddonID},
      {"GetAddonTitle", GameProjectNatives::GetAddonTitle},
      {"IsVanillaAddon", GameProjectNatives::IsVanillaAddon},
      {"GetModuleConfig", GameProjectNatives::GetModuleConfig},
      {"GetGameProjectSettings", GameProjectNatives::GetGameProjectSettings},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

GameSessionStorageAPI::GameSessionStorageAPI() : APIRegistrator("GameSessionStorage") {}

// Namespace-scope objects, constructed in this order during static initialisation.
GameProjectAPI GameProjectAPIRegistrator;
GameSessionStorageAPI GameSessionStorageRegistrator;

}  // namespace tsr::API
