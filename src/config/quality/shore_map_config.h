/*
 * Describes the parameters of a generated shore map and of a custom shore mask as two reflection
 * classes. Each class overrides RegisterVariables to declare its variables, and static members
 * hold the resulting indexes. Those indexes belong to the class rather than to one descriptor, so
 * registration has to run before other code reaches a variable through them.
 */
#pragma once
// A world's shore map configurations: the distance-field and mask parameters
// of the generated shore map (ShoreMapConfigClass) and the placement of a
// custom shore mask texture (ShoreCustomMaskConfigClass).

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class ShoreMapConfigClass : public BaseClass {
  TSR_TYPED_ITEM(ShoreMapConfigClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    // Starting at kNotFound rather than 0 keeps an unregistered variable apart from the first one,
    // since 0 is a valid index.
    uint32_t terr_smoothing_radius = kNotFound;
    uint32_t terr_smoothing_std_dev = kNotFound;
    uint32_t terr_smoothing_underwater_weight = kNotFound;
    uint32_t smoothing_radius = kNotFound;
    uint32_t smoothing_std_dev = kNotFound;
    uint32_t near_smoothing_radius = kNotFound;
    uint32_t near_smoothing_std_dev = kNotFound;
    uint32_t mask_radius = kNotFound;
    uint32_t mask_smoothing_radius = kNotFound;
    uint32_t mask_smoothing_std_dev = kNotFound;
    uint32_t mask_variance_min = kNotFound;
    uint32_t mask_variance_max = kNotFound;
    uint32_t valid = kNotFound;
    uint32_t water_level = kNotFound;
    uint32_t distance_field_min_value = kNotFound;
    uint32_t distance_field_max_value = kNotFound;
    uint32_t near_distance_field_min_value = kNotFound;
    uint32_t near_distance_field_max_value = kNotFound;
    uint32_t contains_foam_mask = kNotFound;
  };
  // Only declared here, so it needs exactly one definition in a source file; the inline indexes of
  // ShoreCustomMaskConfigClass are already defined in their class.
  static VariableIndexes variable_index;
};

class ShoreCustomMaskConfigClass : public BaseClass {
  TSR_TYPED_ITEM(ShoreCustomMaskConfigClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t world_start_x_index = BaseClass::kNotFound;
  inline static uint32_t world_start_z_index = BaseClass::kNotFound;
  inline static uint32_t world_size_x_index = BaseClass::kNotFound;
  inline static uint32_t world_size_z_index = BaseClass::kNotFound;
  inline static uint32_t foam_mask_index = BaseClass::kNotFound;
};

}  // namespace tsr
