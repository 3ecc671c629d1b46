#pragma once
// The script project settings: which script modules exist, where their
// source folders lie, the function each starts from, and the preprocessor
// defines of each named configuration. Module paths and configurations are
// items named by text; several sources of the settings are merged into the
// first, item by item, matched by name, instead of being chained as
// ancestors.

#include <cstdint>
#include <span>

#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class BaseContainer;

class ScriptModulePathClass : public BaseClass {
  TSR_TYPED_ITEM(ScriptModulePathClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "ScriptModulePathClass";

  using BaseClass::BaseClass;
  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t paths_index = BaseClass::kNotFound;
  inline static uint32_t entry_point_index = BaseClass::kNotFound;
};

class ScriptConfigurationClass : public BaseClass {
  TSR_TYPED_ITEM(ScriptConfigurationClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "ScriptConfigurationClass";

  using BaseClass::BaseClass;
  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t defines_index = BaseClass::kNotFound;
};

class ScriptProjectManagerSettingsClass : public ModuleSettingsClass {
  TSR_TYPED_ITEM(ScriptProjectManagerSettingsClass, ModuleSettingsClass);

 public:
  using ModuleSettingsClass::ModuleSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Merges every later source into the first, earliest first, and returns
  // the first (null for no sources). A module of a later source that the
  // first lacks by name is cloned in after the first's own; one it has is
  // merged into the first module of that name: the paths are appended, and
  // the entry point is taken when the later module sets one. Configurations
  // likewise, their defines appended. Nothing is ever removed: values the
  // first source only inherits are taken into its own arrays before any
  // append. Null sources, the first source listed again and sources of
  // another class are skipped.
  BaseContainer* ChainSources(std::span<BaseContainer* const> sources) const override;

  inline static uint32_t modules_index = BaseClass::kNotFound;
  inline static uint32_t configurations_index = BaseClass::kNotFound;
};

}  // namespace tsr
