/*
 * Declares the variables of four clutter descriptors that lead from a terrain texture to a spawned
 * model. A set names collection files, a collection nests definition objects, and a definition
 * names one configuration file together with its weight; the configuration holds the model and how
 * it is placed, thinned and drawn. Every class registers the same way: a constant table pairs a
 * variable's type, name, default and editor details with the address of a static index. Those
 * indexes are shared by the whole process and mean nothing until their class has been registered.
 */
#include "config/quality/clutter_config.h"

#include "config/support/config_variable_table.h"

namespace tsr {
// The nested struct's default member initializers are usable only once ClutterConfigClass is
// complete, so the object is defined here, outside the class. Every index in it starts as
// kNotFound.
ClutterConfigClass::VariableIndexes ClutterConfigClass::variable_index;

void ClutterSetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The table is built on the first call and reused afterwards, so no row may depend on the
  // registry or parent passed in. Designated initializers must follow the member order of
  // ConfigVariable, and members a row leaves out take their defaults; DistributionMap, for one,
  // sets no default text.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "DistributionMap",
       .editor_kind = "resourcePickerThumbnail",
       .description = "Distribution texture, red picks collections, green affects height",
       .index = &distribution_map_index},
      {.type = VariableType::kScalar,
       .name = "DistributionMapUvScale",
       .default_text = "100",
       .editor_kind = "slider",
       .range_text = "10 1000 1",
       .description = "Wrap of distribution texture in meters",
       .index = &distribution_map_uv_scale_index},
      // The names are of collection files; the object class tells their class.
      {.type = VariableType::kResourceNameArray,
       .name = "ClutterSet",
       .editor_kind = "resourcePickerSimple",
       .description = "Set of clutter collections",
       .object_class = "ClutterCollection",
       .index = &clutter_set_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void ClutterCollectionClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Unlike the set, which stores names of files, this array holds the definition objects
  // themselves. Their class is given as text, so the compiler won't notice if that class is
  // renamed.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "Clutter",
       .editor_kind = "object",
       .description = "Collection of clutter definitions",
       .object_class = "ClutterDefinition",
       .index = &clutter_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void ClutterDefinitionClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The weight counts only in relation to the other definitions: weights 10 and 30 express the
  // same proportion as 1 and 3. A definition that leaves it unset has weight 0.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "ClutterConfig",
       .editor_kind = "resourcePickerSimple",
       .range_text = "conf",
       .description = "Clutter configuration file",
       .index = &clutter_config_index},
      {.type = VariableType::kInteger,
       .name = "Occurrence",
       .default_text = "0",
       .editor_kind = "spinbox",
       .range_text = "0 1000",
       .description = "Occurrence weight relative to other clutter",
       .index = &occurrence_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void ClutterConfigClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Only a short name for the static member. The table outlives this call and keeps the addresses
  // taken through it, which works because the struct they point into has static storage; a local
  // struct would leave them dangling.
  VariableIndexes& at = variable_index;
  // Units differ between rows that look alike. ThinningDistance, LastLodDistance and
  // MaxDrawDistance run from 0.0 to 1.0, so they aren't meters, whereas LodBias is in meters and
  // reaches 15. MinScale and MaxScale both default to 1.0, which leaves no spread in size until
  // one of them is changed.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "Model",
       .editor_kind = "resourcePickerThumbnail",
       .range_text = "xob",
       .description = "3D Model to be spawned",
       .index = &at.model},
      {.type = VariableType::kScalar,
       .name = "MinScale",
       .default_text = "1.0",
       .editor_kind = "editbox",
       .range_text = "0.1 2.0 0.01",
       .description = "Min scaling factor",
       .index = &at.min_scale},
      {.type = VariableType::kScalar,
       .name = "MaxScale",
       .default_text = "1.0",
       .editor_kind = "editbox",
       .range_text = "0.1 2.0 0.01",
       .description = "Max scaling factor",
       .index = &at.max_scale},
      {.type = VariableType::kBoolean,
       .name = "UseTerrainNormal",
       .default_text = "false",
       .editor_kind = "checkbox",
       .description = "When checked the model will respect terrain normal",
       .index = &at.use_terrain_normal},
      {.type = VariableType::kBoolean,
       .name = "SnapToTerrain",
       .default_text = "false",
       .editor_kind = "checkbox",
       .description = "When checked all model vertices will snap to terrain",
       .index = &at.snap_to_terrain},
      {.type = VariableType::kBoolean,
       .name = "AllowFolding",
       .default_text = "false",
       .editor_kind = "checkbox",
       .description = "When checked model will fold down when walked over",
       .index = &at.allow_folding},
      {.type = VariableType::kInteger,
       .name = "ZenithAngle",
       .default_text = "0",
       .editor_kind = "spinbox",
       .range_text = "0 90 1",
       .description = "Angle between normal from zenith",
       .index = &at.zenith_angle},
      {.type = VariableType::kInteger,
       .name = "ZenithOffset",
       .default_text = "10",
       .editor_kind = "spinbox",
       .range_text = "0 90 1",
       .description = "Random offset from normal",
       .index = &at.zenith_offset},
      {.type = VariableType::kScalar,
       .name = "Overlap",
       .default_text = "0.5",
       .editor_kind = "editbox",
       .range_text = "0.0 1.0 0.01",
       .description = "Roads overlap",
       .index = &at.overlap},
      {.type = VariableType::kScalar,
       .name = "Density",
       .default_text = "0.5",
       .editor_kind = "editbox",
       .range_text = "0.0 1.0 0.01",
       .description = "Population density of this model",
       .index = &at.density},
      {.type = VariableType::kScalar,
       .name = "Thinning",
       .default_text = "0.5",
       .editor_kind = "editbox",
       .range_text = "0.0 1.0 0.01",
       .description = "The impact of thinning, i.e., random models disappearing",
       .index = &at.thinning},
      {.type = VariableType::kScalar,
       .name = "ThinningDistance",
       .default_text = "0.5",
       .editor_kind = "editbox",
       .range_text = "0.0 1.0 0.01",
       .description = "Distance where thinning starts to occur",
       .index = &at.thinning_distance},
      {.type = VariableType::kScalar,
       .name = "LastLodDistance",
       .default_text = "0.5",
       .editor_kind = "editbox",
       .range_text = "0.0 1.0 0.01",
       .description = "Distance where last LOD appears",
       .index = &at.last_lod_distance},
      {.type = VariableType::kScalar,
       .name = "MaxDrawDistance",
       .default_text = "1.0",
       .editor_kind = "editbox",
       .range_text = "0.0 1.0 0.01",
       .description = "Max draw distance override for this config",
       .index = &at.max_draw_distance},
      {.type = VariableType::kScalar,
       .name = "LodBias",
       .default_text = "0.0",
       .editor_kind = "editbox",
       .range_text = "0.0 15.0 0.1",
       .description = "Distance (meters) where LOD0 is guaranteed to be selected",
       .index = &at.lod_bias},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
