#pragma once
// The timing of the wetness simulation and the lightning prefab of a world's weather: the
// descriptor and its data object, which starts with the variables' defaults in typed fields that
// the weather system fills from the container's values.

#include <cstddef>
#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/resources/resource_name.h"

namespace tsr {

class WeatherParametersClass : public BaseClass {
  TSR_TYPED_ITEM(WeatherParametersClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // A WeatherParameters from the GlobalAllocator; null when it has no block.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  // Declares the thirteen variables inside the category "Wetness".
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t wetness_use_game_time_index = BaseClass::kNotFound;
  inline static uint32_t wetness_time_multiplier_index = BaseClass::kNotFound;
  inline static uint32_t wetness_wet_time_index = BaseClass::kNotFound;
  inline static uint32_t wetness_dry_time_index = BaseClass::kNotFound;
  inline static uint32_t water_accum_cracks_start_index = BaseClass::kNotFound;
  inline static uint32_t water_accum_cracks_time_index = BaseClass::kNotFound;
  inline static uint32_t water_accum_cracks_dry_time_index = BaseClass::kNotFound;
  inline static uint32_t water_accum_puddles_start_index = BaseClass::kNotFound;
  inline static uint32_t water_accum_puddles_time_index = BaseClass::kNotFound;
  inline static uint32_t water_accum_puddles_dry_time_index = BaseClass::kNotFound;
  inline static uint32_t wetness_tree_scale_start_index = BaseClass::kNotFound;
  inline static uint32_t wetness_tree_scale_time_index = BaseClass::kNotFound;
  inline static uint32_t lightning_prefab_index = BaseClass::kNotFound;
};

class WeatherParameters : public BaseSource {
  TSR_TYPED_ITEM(WeatherParameters, BaseSource);

 public:
  WeatherParameters(WeatherParametersClass* parameters_class, const ResourceName& name);

  // Small blocks of the GlobalAllocator; a failed allocation gives null, not an exception.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  bool WetnessUseGameTime = false;
  float WetnessTimeMultiplier = 1.0f;
  float WetnessWetTime = 0.5f;
  float WetnessDryTime = 1.0f;
  float WaterAccumCracksStart = 0.8f;
  float WaterAccumCracksTime = 1.0f;
  float WaterAccumCracksDryTime = 2.0f;
  float WaterAccumPuddlesStart = 1.0f;
  float WaterAccumPuddlesTime = 2.0f;
  float WaterAccumPuddlesDryTime = 4.0f;
  float WetnessTreeScaleStart = 0.5f;
  float WetnessTreeScaleTime = 1.0f;
  ResourceName LightningPrefab;
};

}  // namespace tsr
