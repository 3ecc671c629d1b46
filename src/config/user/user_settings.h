#pragma once
// The user settings containers (UserSettings, EngineUserSettings) and their
// descriptors. A user settings container holds, in its OBJECT variables, one
// settings object per engine module; an index from module settings class
// hash to variable finds the object of a module. Unnamed engine user settings
// inherit what they do not set from the game project's defaults.

#include <cstdint>

#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "system/containers/generic_set.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class UserSettingsClass : public BaseClass {
  TSR_TYPED_ITEM(UserSettingsClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // A UserSettings with the given name.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  // Only a base: the engine's and the game's user settings derive from it.
  bool IsAbstract() const override { return true; }
  // Declares nothing of its own.
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // The class hash that the module settings classes of the containers'
  // object variables answer in IsA; 0 indexes none.
  virtual uint32_t GetModuleSettingsClassHash() const { return 0; }
};

class EngineUserSettingsClass : public UserSettingsClass {
  TSR_TYPED_ITEM(EngineUserSettingsClass, UserSettingsClass);

 public:
  using UserSettingsClass::UserSettingsClass;

  // An EngineUserSettings with the given name.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  bool IsAbstract() const override { return false; }
  uint32_t GetModuleSettingsClassHash() const override {
    return ModuleUserSettingsClass::kClassHash;
  }
  // An unnamed container gets the active project configuration's
  // "DefaultSettings" object of its own class as its ancestor.
  void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                      BaseContainer* parent) const override;
};

class UserSettings : public BaseSource {
  TSR_TYPED_ITEM(UserSettings, BaseSource);

 public:
  // Key: the class hash of a module settings class; value: the first
  // variable, in index order, declared with that object class.
  using ModuleSettingsIndex = GenericSet<uint64_t, uint32_t>;

  UserSettings(UserSettingsClass* settings_class, const ResourceName& name);

  // This container's own settings object of the module settings class
  // `class_hash` (made when it is only inherited); null when no variable
  // holds that class.
  BaseContainer* FindSettingsByClassHash(uint32_t class_hash);
  const ModuleSettingsIndex& GetModuleSettingsIndex() const { return module_settings_; }

 private:
  ModuleSettingsIndex module_settings_;
};

class EngineUserSettings : public UserSettings {
  TSR_TYPED_ITEM(EngineUserSettings, UserSettings);

 public:
  using UserSettings::UserSettings;
};

}  // namespace tsr
