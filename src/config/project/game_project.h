#pragma once
// The game project's descriptors and containers: the project description
// (GameProjectClass, GameProjectData) with its list of configurations
// (GameProjectConfigClass, GameProjectConfigData), the process-wide game
// project object, and the add-on id lookups.
//
// The game project object belongs to the game project module, which this
// program does not contain: GetGameProject answers null until an embedding
// application installs one.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "reflection/containers/property_set.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/disable_copy.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"
#include "system/strings/dyn_string.h"

namespace tsr {

class UserSettings;
class VarType;

class GameProjectConfigClass : public BaseClass {
  TSR_TYPED_ITEM(GameProjectConfigClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // Configurations read without a name are named by a new object id as path.
  uint32_t GetNamingKind() const override { return 1; }
  // A GameProjectConfigData named by the path of `name` alone.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t world_file_index = BaseClass::kNotFound;
  inline static uint32_t splash_screen_class_index = BaseClass::kNotFound;
  inline static uint32_t platform_hardware_index = BaseClass::kNotFound;
  inline static uint32_t product_id_index = BaseClass::kNotFound;
  inline static uint32_t default_settings_index = BaseClass::kNotFound;
};

class GameProjectClass : public BaseClass {
  TSR_TYPED_ITEM(GameProjectClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // A GameProjectData named by the path of `name` alone.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t id_index = BaseClass::kNotFound;
  inline static uint32_t guid_index = BaseClass::kNotFound;
  inline static uint32_t title_index = BaseClass::kNotFound;
  inline static uint32_t dependencies_index = BaseClass::kNotFound;
  inline static uint32_t engine_settings_path_index = BaseClass::kNotFound;
  inline static uint32_t game_settings_path_index = BaseClass::kNotFound;
  inline static uint32_t input_settings_path_index = BaseClass::kNotFound;
  inline static uint32_t brush_library_path_index = BaseClass::kNotFound;
  inline static uint32_t welcome_screen_config_index = BaseClass::kNotFound;
  inline static uint32_t fd_documentation_config_index = BaseClass::kNotFound;
  inline static uint32_t configurations_index = BaseClass::kNotFound;
};

// The options of "PlatformHardware".
inline const ParmEnumInteger kPlatformHardwareOptions[] = {
    {"PC", 0}, {"XBOX_ONE", 1}, {"XBOX_SERIES", 2}, {"PS4", 3}, {"PS5", 4}, {"HEADLESS", 5}, {}};

class GameProjectData : public BaseSource {
  TSR_TYPED_ITEM(GameProjectData, BaseSource);

 public:
  // Named by `path` with id 0; unnamed when the path is empty.
  GameProjectData(BaseClass* project_class, const DynStringBase& path);

  // The record's "ID", "GUID" and "TITLE" as an add-on describes itself; the
  // empty text when unset or when the record's class declares no such
  // variable, never null.
  const char* GetAddonId() const;
  const char* GetAddonGuid() const;
  const char* GetAddonTitle() const;
};

class GameProjectConfigData : public PropertySet {
  TSR_TYPED_ITEM(GameProjectConfigData, PropertySet);

 public:
  // Named by `path` with id 0; unnamed when the path is empty.
  GameProjectConfigData(BaseClass* config_class, const DynStringBase& path);
};

// The game project module's object, as the classes here see it. The host
// fills in what it has; the defaults describe a project without add-ons,
// settings or class lookup.
class GameProject : private CDisableCopyMove {
 public:
  virtual ~GameProject() = default;

  // The configuration the project runs with, or null.
  virtual GameProjectConfigData* GetActiveConfiguration() const = 0;

  // The add-ons the project offers and those it has loaded, in list order;
  // holes (null records) may occur. Empty by default.
  virtual const GenericArray<GameProjectData*>& GetAvailableAddons() const;
  virtual const GenericArray<GameProjectData*>& GetLoadedAddons() const;

  // The project's configuration container, whose object variables hold the
  // configurations of the engine's modules by name; null by default.
  virtual PropertySet* GetGameProjectSettings() const { return nullptr; }

  // The settings of the user running the project (video, input ...); null by default.
  virtual UserSettings* GetUserSettings() const { return nullptr; }

  // The reflected class a script typename value stands for; null when it
  // stands for none. Callers test the answer with IsA(BaseClass) before using
  // it as a class.
  virtual BaseItem* FindClassByTypename(const VarType* script_type) const { return nullptr; }
};

// The process-wide game project, or null when none exists.
GameProject* GetGameProject();
// Installs `project` (null removes it) and returns the one it replaces. The
// caller keeps ownership and keeps it alive while installed.
GameProject* SetGameProject(GameProject* project);

// The first add-on of `addons` whose "GUID" is `guid` (null reads as the
// empty text); null when none has it.
GameProjectData* FindAddonEntry(const GenericArray<GameProjectData*>& addons, const char* guid);

// The add-on id of the base game.
inline constexpr const char* kBaseGameAddonId = "3E9D27B0C41F8A65";
// True for the base game's id and for the configured vanilla id ("0" until
// configured); null reads as the empty text.
bool IsVanillaAddonId(const char* id);
// Configures the vanilla id; the text must live as long as the program.
void SetVanillaAddonId(const char* id);

}  // namespace tsr
