#pragma once
// The lens flare descriptors: a set (a named material), a profile (a numbered list of sets, the
// number a light's lens flare property names) and the configuration (screen limit, automatic
// profile indices, occlusion sizes and switches, the first- and third-person set names, fade
// speeds and the profiles). Their containers are plain sources.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class LensFlaresSetClass : public BaseClass {
  TSR_TYPED_ITEM(LensFlaresSetClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // Sets are items named by text.
  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = BaseClass::kNotFound;
  inline static uint32_t material_index = BaseClass::kNotFound;
};

class LensFlaresProfileClass : public BaseClass {
  TSR_TYPED_ITEM(LensFlaresProfileClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  uint32_t GetNamingKind() const override { return 1; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t index_index = BaseClass::kNotFound;
  inline static uint32_t sets_index = BaseClass::kNotFound;
};

class LensFlaresConfigClass : public BaseClass {
  TSR_TYPED_ITEM(LensFlaresConfigClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t max_lens_flares_index = BaseClass::kNotFound;
  inline static uint32_t auto_index_sun_index = BaseClass::kNotFound;
  inline static uint32_t auto_index_moon_index = BaseClass::kNotFound;
  inline static uint32_t auto_index_point_light_index = BaseClass::kNotFound;
  inline static uint32_t auto_index_spot_light_index = BaseClass::kNotFound;
  inline static uint32_t occlusion_sun_screen_size_index = BaseClass::kNotFound;
  inline static uint32_t occlusion_light_radius_min_index = BaseClass::kNotFound;
  inline static uint32_t occlusion_light_radius_max_index = BaseClass::kNotFound;
  inline static uint32_t lens_flare_set_first_person_name_index = BaseClass::kNotFound;
  inline static uint32_t lens_flare_set_third_person_name_index = BaseClass::kNotFound;
  inline static uint32_t use_lens_flare_occlusion_system_index = BaseClass::kNotFound;
  inline static uint32_t use_intensity_occlusion_for_all_lights_index = BaseClass::kNotFound;
  inline static uint32_t speed_fade_in_index = BaseClass::kNotFound;
  inline static uint32_t speed_fade_out_index = BaseClass::kNotFound;
  inline static uint32_t profiles_index = BaseClass::kNotFound;
};

}  // namespace tsr
