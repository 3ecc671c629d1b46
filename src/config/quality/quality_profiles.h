#pragma once
// Named quality profiles and the module settings that list them: fur shell
// limits (FurQualityProfileClass, listed by FurQualityProfilesClass) and
// distant shadows, the heightmap shadow, cascade, ambient occlusion and object
// heightmap parameters (DistantShadowsProfileClass, listed by
// DistantShadowsQualityProfilesClass). Profiles are items named by text; the
// lists are chained from several sources like all module settings. Their
// memory comes from the GlobalAllocator.

#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class FurQualityProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(FurQualityProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t shell_count_lerp_coef_index = BaseClass::kNotFound;
  inline static uint32_t shell_count_max_index = BaseClass::kNotFound;
};

class FurQualityProfilesClass : public GlobalAllocatorDescriptor<ModuleSettingsClass> {
  TSR_TYPED_ITEM(FurQualityProfilesClass, ModuleSettingsClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t fur_quality_profiles_index = BaseClass::kNotFound;
};

class DistantShadowsProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(DistantShadowsProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    uint32_t texture_size = kNotFound;
    uint32_t min_pixels_per_frame = kNotFound;
    uint32_t max_pixels_per_frame = kNotFound;
    uint32_t terrain_cascades_num = kNotFound;
    uint32_t terrain_meters_per_pixel_near = kNotFound;
    uint32_t terrain_meters_per_pixel_far = kNotFound;
    uint32_t objects_cascades_num = kNotFound;
    uint32_t objects_meters_per_pixel_near = kNotFound;
    uint32_t objects_meters_per_pixel_far = kNotFound;
    uint32_t ao_cascades_num = kNotFound;
    uint32_t ao_meters_per_pixel_near = kNotFound;
    uint32_t ao_meters_per_pixel_far = kNotFound;
    uint32_t ao_type = kNotFound;
    uint32_t obj_heightmap_texture_size = kNotFound;
    uint32_t obj_heightmap_meters_per_pixel = kNotFound;
    uint32_t obj_heightmap_min_pixels_per_frame = kNotFound;
    uint32_t obj_heightmap_max_pixels_per_frame = kNotFound;
    uint32_t obj_heightmap_min_entities_per_frame = kNotFound;
    uint32_t obj_heightmap_max_entities_per_frame = kNotFound;
  };
  static VariableIndexes variable_index;
};

class DistantShadowsQualityProfilesClass : public GlobalAllocatorDescriptor<ModuleSettingsClass> {
  TSR_TYPED_ITEM(DistantShadowsQualityProfilesClass, ModuleSettingsClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t distant_shadows_quality_profiles_index = BaseClass::kNotFound;
};

}  // namespace tsr
