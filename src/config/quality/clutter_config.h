#pragma once
// Terrain clutter, described in configuration files and nested objects: a
// clutter set (a distribution texture and the clutter collection files it
// picks from, ClutterSetClass), a collection of clutter definitions
// (ClutterCollectionClass), one definition (a clutter configuration file and
// its occurrence weight, ClutterDefinitionClass) and a clutter configuration
// (the model to spawn with its scale, orientation, density, thinning and
// distances, ClutterConfigClass). They belong to the clutter module's group.

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

// The module class whose class hash keys the clutter descriptors' group.
inline constexpr const char kClutterModuleClassName[] = "ClutterModule";

class ClutterSetClass : public BaseClass {
  TSR_TYPED_ITEM(ClutterSetClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t distribution_map_index = BaseClass::kNotFound;
  inline static uint32_t distribution_map_uv_scale_index = BaseClass::kNotFound;
  inline static uint32_t clutter_set_index = BaseClass::kNotFound;
};

class ClutterCollectionClass : public BaseClass {
  TSR_TYPED_ITEM(ClutterCollectionClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t clutter_index = BaseClass::kNotFound;
};

class ClutterDefinitionClass : public BaseClass {
  TSR_TYPED_ITEM(ClutterDefinitionClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t clutter_config_index = BaseClass::kNotFound;
  inline static uint32_t occurrence_index = BaseClass::kNotFound;
};

class ClutterConfigClass : public BaseClass {
  TSR_TYPED_ITEM(ClutterConfigClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    uint32_t model = kNotFound;
    uint32_t min_scale = kNotFound;
    uint32_t max_scale = kNotFound;
    uint32_t use_terrain_normal = kNotFound;
    uint32_t snap_to_terrain = kNotFound;
    uint32_t allow_folding = kNotFound;
    uint32_t zenith_angle = kNotFound;
    uint32_t zenith_offset = kNotFound;
    uint32_t overlap = kNotFound;
    uint32_t density = kNotFound;
    uint32_t thinning = kNotFound;
    uint32_t thinning_distance = kNotFound;
    uint32_t last_lod_distance = kNotFound;
    uint32_t max_draw_distance = kNotFound;
    uint32_t lod_bias = kNotFound;
  };
  static VariableIndexes variable_index;
};

}  // namespace tsr
