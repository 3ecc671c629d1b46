#pragma once
// The graphics quality chain's settings: the project's effect configuration
// (PPEffectsConfigClass: one materials object per post-process effect), the
// chosen quality step per effect (PPEffectsSettingsClass, whose options are
// the variable names of the effect's materials object), the project's
// setting profiles (SettingProfilesConfigClass: the effect configuration and
// the overall presets) and the user's display settings
// (DisplayUserSettingsClass: the effect steps and the overall quality, -1 for
// a custom choice, else the position of a preset).
//
// The options offered at run time read the current game project's
// "SettingProfilesConfig"; without a project or one, none are offered.

#include <array>
#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class BaseSource;

class PPEffectsConfigClass : public BaseClass {
  TSR_TYPED_ITEM(PPEffectsConfigClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // One slot per effect, in declaration order: HBAO, GodRays, HDR, SSDO, SSR,
  // UnderWater, PPAA, Rain.
  static constexpr uint32_t kEffectCount = 8;
  static std::array<uint32_t, kEffectCount> effect_index;
};

class PPEffectsSettingsClass : public BaseClass {
  TSR_TYPED_ITEM(PPEffectsSettingsClass, BaseClass);

 public:
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // For effect `index`: the variable names of the project's materials object
  // of that effect, valued by their position. False when the project has no
  // effect configuration of this class's shape or no materials object there.
  // The records are rewritten by the next call on this class.
  bool GetDynamicOptions(uint32_t index, const BaseContainer* container, const void* context,
                         GenericArray<const ParmEnum*>& options) const override;

  static std::array<uint32_t, PPEffectsConfigClass::kEffectCount> effect_index;
};

class SettingProfilesConfigClass : public GlobalAllocatorDescriptor<ModuleSettingsClass> {
  TSR_TYPED_ITEM(SettingProfilesConfigClass, ModuleSettingsClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The current game project's SettingProfilesConfig container, or null.
  static const BaseSource* FindProjectConfig();

  inline static uint32_t effects_index = BaseClass::kNotFound;
  inline static uint32_t overall_presets_index = BaseClass::kNotFound;
};

class DisplayUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(DisplayUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // For OverallQuality only: "Custom" (-1), then the name of each preset of
  // the project's setting profiles, valued by its position. The records are
  // rewritten by the next call on this class.
  bool GetDynamicOptions(uint32_t index, const BaseContainer* container, const void* context,
                         GenericArray<const ParmEnum*>& options) const override;
  // A container made without a name gets its own PPQuality object at once.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void OnObjectLoaded(ContainerSerializeInput& adapter, BaseContainer* container,
                      BaseContainer* parent) const override;

  // Gives the container a new PPQuality object of its own unless one is set
  // or inherited. Nothing for a null container, or when the PPQuality
  // declaration has no object class.
  static void EnsurePPQuality(BaseContainer* container);

  inline static uint32_t pp_quality_index = BaseClass::kNotFound;
  inline static uint32_t overall_quality_index = BaseClass::kNotFound;
};

}  // namespace tsr
