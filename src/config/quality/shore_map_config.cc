/*
 * Declares the variables that describe a shore map and a custom shore mask texture, with their
 * defaults, editor fields and help texts. Both methods follow one path: a static table of rows is
 * built on the first call, then passed with the registry and the parent class to
 * RegisterConfigVariables. Each row carries the address of a static index slot, which ties the
 * declared variable to the code that looks it up. Registration must therefore come before any use
 * of the slots.
 */
#include "config/quality/shore_map_config.h"

#include "config/support/config_variable_table.h"

namespace tsr {
namespace {

// These are aliases and not new types: a kFloat row is declared as kScalar, the same type that
// tables elsewhere write out in full.
constexpr VariableType kFloat = VariableType::kScalar;
constexpr VariableType kBool = VariableType::kBoolean;

}  // namespace

ShoreMapConfigClass::VariableIndexes ShoreMapConfigClass::variable_index;
// The mask class keeps separate static integers instead of an index struct, so each needs its own
// definition and start value. A new mask variable takes a declaration in the class, a line here
// and a row in the table.
uint32_t ShoreCustomMaskConfigClass::world_start_x_index = BaseClass::kNotFound;
uint32_t ShoreCustomMaskConfigClass::world_start_z_index = BaseClass::kNotFound;
uint32_t ShoreCustomMaskConfigClass::world_size_x_index = BaseClass::kNotFound;
uint32_t ShoreCustomMaskConfigClass::world_size_z_index = BaseClass::kNotFound;
uint32_t ShoreCustomMaskConfigClass::foam_mask_index = BaseClass::kNotFound;

// Most defaults are printed with "%f" when declared, so they read with six
// decimals ("50.000000"); the variance bounds are printed from floats.
void ShoreMapConfigClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The row descriptions imply an order of work. The TerrSmoothing values act on the terrain
  // before the distance field is computed, while SmoothingRadius and SmoothingStdDev act on the
  // field itself, with a separate pair for the near field. Changing the terrain values therefore
  // also changes the input of everything derived from the field.
  VariableIndexes& at = variable_index;
  // The variance bounds work as two thresholds, by their descriptions: with the defaults, a
  // direction variance of 0.005 lies below 0.01 and gives mask 1, while 0.02 lies above 0.015 and
  // gives mask 0. Going through float makes the first bound slightly less than 0.01, but with six
  // decimals it still reads 0.010000. The default near field covers -10 to 20 meters, which lies
  // inside the -20 to 300 of the full field. Valid starts as 0, so a map does not count as valid
  // until that is set.
  static const ConfigVariable kRows[] = {
      {.type = kFloat,
       .name = "TerrSmoothingRadius",
       .printed_float_default = 50.0,
       .editor_kind = "editbox",
       .description = "terrain smoothing radius in meters (applied to terrain itself, before "
                      "distance field computation)",
       .index = &at.terr_smoothing_radius},
      {.type = kFloat,
       .name = "TerrSmoothingStdDev",
       .printed_float_default = 15.0,
       .editor_kind = "editbox",
       .description = "terrain smoothing std deviation (applied to terrain itself, before distance "
                      "field computation)",
       .index = &at.terr_smoothing_std_dev},
      {.type = kFloat,
       .name = "TerrSmoothingUnderwaterWeight",
       .printed_float_default = 2.0,
       .editor_kind = "editbox",
       .description = "terrain smoothing weight coef for underwater terrain. This can be used to "
                      "erode shore line (move shore line more inside the inland)",
       .index = &at.terr_smoothing_underwater_weight},
      {.type = kFloat,
       .name = "SmoothingRadius",
       .printed_float_default = 5.0,
       .editor_kind = "editbox",
       .description = "distance field smoothing radius in meters",
       .index = &at.smoothing_radius},
      {.type = kFloat,
       .name = "SmoothingStdDev",
       .printed_float_default = 2.5,
       .editor_kind = "editbox",
       .description = "distance field smoothing std deviation",
       .index = &at.smoothing_std_dev},
      {.type = kFloat,
       .name = "NearSmoothingRadius",
       .printed_float_default = 5.0,
       .editor_kind = "editbox",
       .description = "near distance field smoothing radius in meters",
       .index = &at.near_smoothing_radius},
      {.type = kFloat,
       .name = "NearSmoothingStdDev",
       .printed_float_default = 2.5,
       .editor_kind = "editbox",
       .description = "near distance field smoothing std deviation",
       .index = &at.near_smoothing_std_dev},
      {.type = kFloat,
       .name = "MaskRadius",
       .printed_float_default = 40.0,
       .editor_kind = "editbox",
       .description = "mask radius in meters",
       .index = &at.mask_radius},
      {.type = kFloat,
       .name = "MaskSmoothingRadius",
       .printed_float_default = 20.0,
       .editor_kind = "editbox",
       .description = "mask smoothing radius in meters",
       .index = &at.mask_smoothing_radius},
      {.type = kFloat,
       .name = "MaskSmoothingStdDev",
       .printed_float_default = 2.5,
       .editor_kind = "editbox",
       .description = "mask smoothing std deviation",
       .index = &at.mask_smoothing_std_dev},
      {.type = kFloat,
       .name = "MaskVarianceMin",
       .printed_float_default = static_cast<double>(0.01f),
       .editor_kind = "editbox",
       .description = "min mask variance (if direction variance is lower then this value, we don't "
                      "mask the shore => mask is 1)",
       .index = &at.mask_variance_min},
      {.type = kFloat,
       .name = "MaskVarianceMax",
       .printed_float_default = static_cast<double>(0.015f),
       .editor_kind = "editbox",
       .description = "max mask variance (if direction variance is higher then this value, we  "
                      "mask the shore => mask is 0)",
       .index = &at.mask_variance_max},
      {.type = kBool,
       .name = "Valid",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "if shore map is valid",
       .index = &at.valid},
      {.type = kFloat,
       .name = "WaterLevel",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "water level (in meters)",
       .index = &at.water_level},
      {.type = kFloat,
       .name = "DistanceFieldMinValue",
       .printed_float_default = -20.0,
       .editor_kind = "editbox",
       .description = "min value (in meters) stored in the distance field texture",
       .index = &at.distance_field_min_value},
      {.type = kFloat,
       .name = "DistanceFieldMaxValue",
       .printed_float_default = 300.0,
       .editor_kind = "editbox",
       .description = "max value (in meters) stored in the distance field texture",
       .index = &at.distance_field_max_value},
      {.type = kFloat,
       .name = "NearDistanceFieldMinValue",
       .printed_float_default = -10.0,
       .editor_kind = "editbox",
       .description = "min value (in meters) stored in the near distance field texture",
       .index = &at.near_distance_field_min_value},
      {.type = kFloat,
       .name = "NearDistanceFieldMaxValue",
       .printed_float_default = 20.0,
       .editor_kind = "editbox",
       .description = "max value (in meters) stored in the near distance field texture",
       .index = &at.near_distance_field_max_value},
      {.type = kBool,
       .name = "ContainsFoamMask",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "if it contains foam mask",
       .index = &at.contains_foam_mask},
  };
  // The table goes over as an array, so its length needs no upkeep here. No base is named as
  // template argument, as with the shadow profile classes.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Places a custom mask texture in the world by a start corner and a size along X and Z. With a
// start of 100 and a size of 50, the texture runs from 100 to 150 on that axis. All four default
// to 0, which is an area of no extent, so the sizes have to be set before the mask can cover
// anything.
void ShoreCustomMaskConfigClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  // FoamMask defaults to "1", so a texture is taken to hold foam in its G channel beside the shore
  // mask in R unless the setting says otherwise. ContainsFoamMask of the shore map starts the
  // opposite way, at "0".
  static const ConfigVariable kRows[] = {
      {.type = kFloat,
       .name = "WorldStartX",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "Starting world X coorinate of the shore custom mask texture",
       .index = &world_start_x_index},
      {.type = kFloat,
       .name = "WorldStartZ",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "Starting world Z coorinate of the shore custom mask texture",
       .index = &world_start_z_index},
      {.type = kFloat,
       .name = "WorldSizeX",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "World size of the shore custom mask texture in X direction",
       .index = &world_size_x_index},
      {.type = kFloat,
       .name = "WorldSizeZ",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "World size of the shore custom mask texture in Z direction",
       .index = &world_size_z_index},
      {.type = kBool,
       .name = "FoamMask",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "If the texture also contains foam mask (R = shore mask, G = foam mask)",
       .index = &foam_mask_index},
  };
  // The slots are static members, so the addresses stored in the rows hold for later calls as
  // well.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
