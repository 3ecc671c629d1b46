#pragma once
// How sky and clouds render at a given quality: the atmosphere's sky-view and
// camera-volume resolutions and sample counts (AtmosphereProfileClass), the
// volumetric clouds' raymarch, shadow map and noise parameters
// (VolCloudsProfileClass), an environment profile pairing one of each
// (EnvironmentProfileClass, named items) and the module settings that list
// environment profiles (EnvironmentQualityProfileClass), one per
// EnvironmentQuality step of the video settings. Their memory comes from the
// GlobalAllocator.

#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class AtmosphereProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(AtmosphereProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    uint32_t sky_view_resolution = kNotFound;
    uint32_t camera_volume_resolution = kNotFound;
    uint32_t high_quality_camera_volume = kNotFound;
    uint32_t sky_view_min_samples = kNotFound;
    uint32_t sky_view_max_samples = kNotFound;
    uint32_t raymarch_min_samples = kNotFound;
    uint32_t raymarch_max_samples = kNotFound;
  };
  static VariableIndexes variable_index;
};

class EnvironmentProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(EnvironmentProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t atmosphere_profile_index = BaseClass::kNotFound;
  inline static uint32_t vol_clouds_profile_index = BaseClass::kNotFound;
};

class EnvironmentQualityProfileClass : public GlobalAllocatorDescriptor<ModuleSettingsClass> {
  TSR_TYPED_ITEM(EnvironmentQualityProfileClass, ModuleSettingsClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t environment_quality_profiles_index = BaseClass::kNotFound;
};

class VolCloudsProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(VolCloudsProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    uint32_t num_samples = kNotFound;
    uint32_t shadowmap_resolution = kNotFound;
    uint32_t shadowmap_dispatches_per_frame = kNotFound;
    uint32_t detail_noise_resolution = kNotFound;
    uint32_t temporal_response = kNotFound;
  };
  static VariableIndexes variable_index;
};

}  // namespace tsr
