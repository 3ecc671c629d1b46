/*
 * Declares settings classes that each override RegisterVariables and keep the indexes of their
 * variables in static storage. A slot starts as kNotFound and is handed to registration by
 * address, so one set of slots serves all objects of a class and must be filled before it is used
 * for a lookup. The shadow classes nest: the quality profiles hold shadow profiles, which in turn
 * hold cascade profiles.
 */
#pragma once
// The render pipeline's settings: the user's pipeline choices
// (PipelineUserSettingsClass), the shadow configurations of each quality
// (ShadowCascadeProfileClass, ShadowsProfileClass, ShadowsQualityProfilesClass)
// and the wetness rendering parameters (WetnessRenderSettingsClass).
// The values 1 to 4 of a shadow profile's Type are the values 1 to 4 of the
// user's ShadowQuality.

#include <array>
#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

// Derives straight from ModuleUserSettingsClass, while the other classes here pass through
// GlobalAllocatorDescriptor.
class PipelineUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(PipelineUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  // The module settings classes here answer false; the cascade and shadow profile classes keep the
  // inherited answer.
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Each field is the target of one row in RegisterVariables. A field added without a row stays
  // kNotFound.
  struct VariableIndexes {
    uint32_t shadow_quality = kNotFound;
    uint32_t tight_cascades = kNotFound;
    uint32_t light_shadow = kNotFound;
    uint32_t light_level = kNotFound;
    uint32_t reflections = kNotFound;
    uint32_t linear_depth = kNotFound;
    uint32_t gbuffer = kNotFound;
  };
  static VariableIndexes variable_index;
};

// Element class of a shadow profile's Cascades array, so its values apply to one cascade and not
// to the whole profile.
class ShadowCascadeProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(ShadowCascadeProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Rows refer to these slots by field name, so the order here may differ from the table's order.
  struct VariableIndexes {
    uint32_t texture_size = kNotFound;
    uint32_t texture_format = kNotFound;
    uint32_t bias = kNotFound;
    uint32_t slope_bias = kNotFound;
    uint32_t max_slope = kNotFound;
    uint32_t caster_normal_bias = kNotFound;
    uint32_t receiver_normal_bias = kNotFound;
    uint32_t receiver_plane_bias = kNotFound;
    uint32_t blend_coef = kNotFound;
    uint32_t manual_split_plane = kNotFound;
    uint32_t manual_pcf_depth_diff = kNotFound;
  };
  static VariableIndexes variable_index;
};

class ShadowsProfileClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(ShadowsProfileClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  // Profiles read without a name are named by a new object id as path.
  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The cascades slot is the index of an object array; the other slots belong to single values.
  struct VariableIndexes {
    uint32_t type = kNotFound;
    uint32_t cascades = kNotFound;
    uint32_t num_cascades_water = kNotFound;
    uint32_t num_cascades_particles = kNotFound;
    uint32_t particle_shadow_type = kNotFound;
    uint32_t max_shadow_distance = kNotFound;
    uint32_t max_shadow_caster_distance = kNotFound;
    uint32_t shadow_fade_start_coef = kNotFound;
    uint32_t shadow_mask_blur = kNotFound;
    uint32_t shadow_mask_half_res = kNotFound;
    uint32_t stabilize_cascades = kNotFound;
    uint32_t stabilize_min_fov = kNotFound;
    uint32_t blend_cascades = kNotFound;
    uint32_t manual_split_planes = kNotFound;
    uint32_t split_distribution_coef = kNotFound;
    uint32_t filtering_type = kNotFound;
    uint32_t bias_application_type = kNotFound;
  };
  static VariableIndexes variable_index;
};

class ShadowsQualityProfilesClass : public GlobalAllocatorDescriptor<ModuleSettingsClass> {
  TSR_TYPED_ITEM(ShadowsQualityProfilesClass, ModuleSettingsClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Being inline, this needs no definition in a source file, unlike the index structs above.
  inline static uint32_t profiles_index = BaseClass::kNotFound;
};

class WetnessRenderSettingsClass : public GlobalAllocatorDescriptor<ModuleSettingsClass> {
  TSR_TYPED_ITEM(WetnessRenderSettingsClass, ModuleSettingsClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // One slot per variable, in declaration order (FadeStart first).
  static constexpr uint32_t kVariableCount = 31;
  // Addressed by position and not by name: 0 is FadeStart, 26 is PuddleAlbedo and 30 is
  // UnderwaterFadeSize. The definition fills it with kNotFound.
  static std::array<uint32_t, kVariableCount> variable_index;
};

}  // namespace tsr
