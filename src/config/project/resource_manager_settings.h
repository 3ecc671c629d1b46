#pragma once
// The resource manager's settings: the project's streaming mode and memory
// budgets per detail level (ResourceManagerSettingsClass, module settings
// chained from several sources) and the user's texture and geometric detail
// (ResourceManagerUserSettingsClass).

#include <cstdint>

#include "config/support/module_settings.h"
#include "system/core/base_item.h"

namespace tsr {

class ResourceManagerSettingsClass : public ModuleSettingsClass {
  TSR_TYPED_ITEM(ResourceManagerSettingsClass, ModuleSettingsClass);

 public:
  using ModuleSettingsClass::ModuleSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t stream_mode_index = BaseClass::kNotFound;
  inline static uint32_t memory_budget_meshes_index = BaseClass::kNotFound;
  inline static uint32_t memory_budget_textures_index = BaseClass::kNotFound;
};

class ResourceManagerUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(ResourceManagerUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t texture_detail_index = BaseClass::kNotFound;
  inline static uint32_t geometric_detail_index = BaseClass::kNotFound;
};

}  // namespace tsr
