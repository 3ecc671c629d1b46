/*
 * Describes a game project and its configurations, and keeps the process-wide state around them:
 * the current GameProject and the replaceable vanilla addon id. The descriptors declare the
 * variables and create the matching data objects. Registration stores the indexes through which
 * GameProjectData reads its id, GUID and title, and FindAddonEntry compares those GUIDs to pick an
 * addon from a list.
 */
#include "config/project/game_project.h"

#include "config/support/config_variable_table.h"
#include "config/support/new_container.h"
#include "system/containers/string_hash_map.h"

namespace tsr {
namespace {

// Not owned: nothing here deletes the project, so whoever sets it must keep it alive while it is
// current.
GameProject* g_game_project = nullptr;
// Just the pointer is kept, and it may become null through SetVanillaAddonId; readers pass it
// through TextOrEmpty.
const char* g_vanilla_addon_id = "0";

// Wraps the call with its out parameter in an expression, so that the constructors below can use
// it in their initialiser lists.
ResourceName NameFromPath(const DynStringBase& path) {
  ResourceName name;
  ResourceNameCreate(name, 0, path, -1);
  return name;
}

const char* TextOrEmpty(const char* text) {
  return text ? text : "";
}

// The effective text of a project variable; empty when the record's class
// declares none at that index.
const char* AddonText(const GameProjectData& addon, uint32_t index) {
  // Valid indexes end one below the count: with two variables, index 2 already takes the fallback.
  // GetString is called only after this check, and a null result is replaced too, so the addon
  // getters never return null.
  const BaseClass* type = addon.GetClass();
  if (type == nullptr || index >= type->GetVariableCount()) return "";
  return TextOrEmpty(addon.GetString(index));
}

}  // namespace

// Just the path of `name` is passed on; the GameProjectConfigData constructor makes a new
// ResourceName from it.
RefPtr<BaseContainer> GameProjectConfigClass::CreateContainer(const ResourceName& name) {
  return NewContainer<GameProjectConfigData>(this, ResourceName::GetPath(name));
}

void GameProjectConfigClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Rows of one category stand next to each other, two in "General" and three in "Engine". Keep a
  // new row beside its group, since the category is reset after the group's last row.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "WorldFile",
       .editor_kind = "resourcePickerSimple",
       .range_text = "ent",
       .description = "Default world file",
       .category = "General",
       .index = &world_file_index},
      {.type = VariableType::kString,
       .name = "SplashScreenClass",
       .editor_kind = "editbox",
       .description = "Script class handling initial splash screen. Must be inherited from "
                      "BaseLoadingAnim and be in GameLib script module.",
       .category = "General",
       .index = &splash_screen_class_index},
      {.type = VariableType::kInteger,
       .name = "PlatformHardware",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Hardware",
       .options = kPlatformHardwareOptions,
       .category = "Engine",
       .index = &platform_hardware_index},
      {.type = VariableType::kString,
       .name = "ProductID",
       .editor_kind = "editbox",
       .description = "Product ID - Hexadecimal representation",
       .category = "Engine",
       .index = &product_id_index},
      {.type = VariableType::kObject,
       .name = "DefaultSettings",
       .editor_kind = "object",
       .description = "Defaults for engine user settings",
       .object_class = "EngineUserSettings",
       .category = "Engine",
       .index = &default_settings_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// As with the configuration class, the data object gets the path and builds its own name from it.
RefPtr<BaseContainer> GameProjectClass::CreateContainer(const ResourceName& name) {
  return NewContainer<GameProjectData>(this, ResourceName::GetPath(name));
}

void GameProjectClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  constexpr const char* kSettingsFileDescription = "Filename of setting file in profile dir";
  // The indexes of ID, GUID and TITLE feed the getters of GameProjectData. Dependencies is an
  // array of plain texts, while Configurations holds objects of the class that
  // GameProjectConfigClass describes.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "ID",
       .default_text = "TessarynBasedGame",
       .editor_kind = "editbox",
       .description = "Game ID",
       .index = &id_index},
      {.type = VariableType::kString,
       .name = "GUID",
       .default_text = "",
       .editor_kind = "editbox",
       .description = "Globally unique ID used to exact identification e.g. in the Workshop",
       .index = &guid_index},
      {.type = VariableType::kString,
       .name = "TITLE",
       .default_text = "Tessaryn Based Game",
       .editor_kind = "editbox",
       .description = "Title to show in GUI",
       .index = &title_index},
      {.type = VariableType::kStringArray,
       .name = "Dependencies",
       .editor_kind = "addonGUID",
       .description = "List of IDs of addons on which is dependent",
       .index = &dependencies_index},
      {.type = VariableType::kString,
       .name = "EngineSettingsPath",
       .default_text = "EngineUserSettings.conf",
       .editor_kind = "editbox",
       .description = kSettingsFileDescription,
       .index = &engine_settings_path_index},
      {.type = VariableType::kString,
       .name = "GameSettingsPath",
       .default_text = "GameUserSettings.conf",
       .editor_kind = "editbox",
       .description = kSettingsFileDescription,
       .index = &game_settings_path_index},
      {.type = VariableType::kString,
       .name = "InputSettingsPath",
       .default_text = "InputUserSettings.conf",
       .editor_kind = "editbox",
       .description = kSettingsFileDescription,
       .index = &input_settings_path_index},
      {.type = VariableType::kString,
       .name = "BrushLibraryPath",
       .editor_kind = "editbox",
       .description = "Path to the Brush Library root folder",
       .index = &brush_library_path_index},
      {.type = VariableType::kString,
       .name = "WelcomeScreenConfig",
       .editor_kind = "editbox",
       .description = "Welcome screen config",
       .index = &welcome_screen_config_index},
      {.type = VariableType::kString,
       .name = "FDDocumentationConfig",
       .editor_kind = "editbox",
       .description = "Forgedesk documentation config",
       .index = &fd_documentation_config_index},
      {.type = VariableType::kObjectArray,
       .name = "Configurations",
       .editor_kind = "",
       .object_class = "GameProjectConfig",
       .index = &configurations_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

GameProjectData::GameProjectData(BaseClass* project_class, const DynStringBase& path)
    : BaseSource(project_class, NameFromPath(path)) {}

// This getter and the next two differ just in the static index they read, which is set when
// GameProjectClass registers its variables.
const char* GameProjectData::GetAddonId() const {
  return AddonText(*this, GameProjectClass::id_index);
}

const char* GameProjectData::GetAddonGuid() const {
  return AddonText(*this, GameProjectClass::guid_index);
}

const char* GameProjectData::GetAddonTitle() const {
  return AddonText(*this, GameProjectClass::title_index);
}

GameProjectConfigData::GameProjectConfigData(BaseClass* config_class, const DynStringBase& path)
    : PropertySet(config_class, NameFromPath(path)) {}

const GenericArray<GameProjectData*>& GameProject::GetAvailableAddons() const {
  // Static because the function returns a reference: a local array would be gone by the time the
  // caller reads it. Every call gives the same empty array.
  static const GenericArray<GameProjectData*> kNoAddons;
  return kNoAddons;
}

const GenericArray<GameProjectData*>& GameProject::GetLoadedAddons() const {
  // The qualified name selects GameProject's own version without virtual dispatch, so this list is
  // empty whatever a derived class returns as available.
  return GameProject::GetAvailableAddons();
}

// Null until SetGameProject has been called, and again after it is given null.
GameProject* GetGameProject() {
  return g_game_project;
}

// Returns the project that was current, so that the caller can put it back or dispose of it; null
// if there was none.
GameProject* SetGameProject(GameProject* project) {
  GameProject* replaced = g_game_project;
  g_game_project = project;
  return replaced;
}

// Searches from the front, skips null entries and returns the first match, so with duplicate GUIDs
// the earlier addon wins. The result is the pointer held in the list, not a copy.
GameProjectData* FindAddonEntry(const GenericArray<GameProjectData*>& addons, const char* guid) {
  // Replaces a null before the loop, so TextKeysEqual gets a real text on both sides.
  guid = TextOrEmpty(guid);
  for (GameProjectData* addon : addons) {
    if (addon != nullptr && TextKeysEqual(addon->GetAddonGuid(), guid)) {
      return addon;
    }
  }
  return nullptr;
}

// Two ids count as vanilla: the fixed kBaseGameAddonId and the one set at run time. Until it is
// replaced, the second is "0", so "0" is accepted.
bool IsVanillaAddonId(const char* id) {
  id = TextOrEmpty(id);
  return TextKeysEqual(id, kBaseGameAddonId) || TextKeysEqual(id, TextOrEmpty(g_vanilla_addon_id));
}

// Changes just the second of the two ids; kBaseGameAddonId stays accepted.
void SetVanillaAddonId(const char* id) {
  // The text is not copied, so it must stay valid until another id is set.
  g_vanilla_addon_id = id;
}

}  // namespace tsr
