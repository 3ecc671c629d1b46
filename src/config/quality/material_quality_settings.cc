/*
 * Declares the per-user quality settings of several rendering modules: textures, water,
 * postprocessing, light clustering, grass, terrain and draw distance. Each class passes a static
 * row table to RegisterConfigVariables, naming ModuleUserSettingsClass as its base, and the rows
 * point at the slots meant for the variables' indexes. Defaults and ranges appear either as text
 * or as numbers, sometimes mixed within one table. The classes share no state with each other;
 * only the draw distance setting brings a fixed list of named options.
 */
#include "config/quality/material_quality_settings.h"

#include "config/support/config_variable_table.h"

namespace tsr {
namespace {

// The stored value is the number beside the name, not the scale itself: 3 means Ultra, which the
// variable's description gives as 1.0. The empty entry closes the list, so a further option
// belongs before it.
const ParmEnumInteger kObjectDrawDistanceScaleOptions[] = {
    {"Low", 0}, {"Medium", 1}, {"High", 2}, {"Ultra", 3}, {}};

}  // namespace

// One set of slots serves the whole class, because a variable's position belongs to the class and
// not to a single container.
ClusteredTilingUserSettingsClass::VariableIndexes ClusteredTilingUserSettingsClass::variable_index;

// Both defaults sit at the top of their ranges, 2 of 0 to 2 and 4 of 0 to 4, so untouched settings
// start at the highest permitted value. Widening a range without moving its default would end
// that.
void MaterialSystemUserSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                        const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "TextureFilter",
       .default_text = "2",
       .editor_kind = "spinbox",
       .range_text = "0 2 1",
       .index = &texture_filter_index},
      {.type = VariableType::kInteger,
       .name = "MaxAniso",
       .default_text = "4",
       .editor_kind = "spinbox",
       .range_text = "0 4 1",
       .index = &max_aniso_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

void WaterPoolMaterialSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                       const BaseClass* parent) {
  // Default and range are given here as numbers, through printed_default and an IntRange, instead
  // of as text. The default 1 is the middle of the three permitted values 0, 1 and 2.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Detail",
       .printed_default = 1,
       .editor_kind = "spinbox",
       .printed_range = IntRange{0, 2, 1},
       .index = &detail_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// The default is false, so the setting stays off until something turns it on.
void PostprocessUserSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "Postprocess",
       .default_text = "false",
       .editor_kind = "checkbox",
       .index = &postprocess_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// The three cluster counts multiply: the defaults give 24 * 16 * 32 = 12288 clusters, and 64 on
// each axis would give 262144. Raising one axis therefore scales the whole grid, not just one
// direction.
void ClusteredTilingUserSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                         const BaseClass* parent) {
  VariableIndexes& at = variable_index;
  // The plane ranges cannot cross, since the near plane ends at 10 and the far plane starts at 50.
  // ProbeMaxDistance is meant to stay within the far plane, and the defaults respect this with 250
  // against 500; a far plane default below 250 would have to lower it too. A reflection size of
  // 512 instead of 128 means sixteen times the texels per texture.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "ClustersX",
       .default_text = "24",
       .editor_kind = "spinbox",
       .range_text = "4 64 1",
       .description = "Cluster resolution in X axis.",
       .index = &at.clusters_x},
      {.type = VariableType::kInteger,
       .name = "ClustersY",
       .default_text = "16",
       .editor_kind = "spinbox",
       .range_text = "4 64 1",
       .description = "Cluster resolution in Y axis.",
       .index = &at.clusters_y},
      {.type = VariableType::kInteger,
       .name = "ClustersZ",
       .default_text = "32",
       .editor_kind = "spinbox",
       .range_text = "4 64 1",
       .description = "Cluster resolution in Z axis.",
       .index = &at.clusters_z},
      {.type = VariableType::kInteger,
       .name = "ReflectionTextureSize",
       .default_text = "128",
       .editor_kind = "spinbox",
       .range_text = "32 512 1",
       .description = "Size of reflection texture, take care about size as clustering system "
                      "creates array of textures !",
       .index = &at.reflection_texture_size},
      {.type = VariableType::kInteger,
       .name = "DiffuseTextureSize",
       .default_text = "16",
       .editor_kind = "spinbox",
       .range_text = "4 64 1",
       .description = "Size of diffuse texture",
       .index = &at.diffuse_texture_size},
      {.type = VariableType::kScalar,
       .name = "ClusterFarPlane",
       .default_text = "500.0",
       .editor_kind = "editbox",
       .range_text = "50 1000 0.1",
       .description = "Maximum cluster distance",
       .index = &at.cluster_far_plane},
      {.type = VariableType::kScalar,
       .name = "ClusterNearPlane",
       .default_text = "0.1",
       .editor_kind = "editbox",
       .range_text = "0.1 10 0.01",
       .description = "Cluster camera near distance",
       .index = &at.cluster_near_plane},
      {.type = VariableType::kScalar,
       .name = "ProbeMaxDistance",
       .default_text = "250",
       .editor_kind = "editbox",
       .range_text = "0 1000 1",
       .description = "Maximumm distance of probes (LE than far plane)",
       .index = &at.probe_max_distance},
      {.type = VariableType::kScalar,
       .name = "ProbePriorityDistance",
       .default_text = "50",
       .editor_kind = "editbox",
       .range_text = "0 200 1",
       .description = "Probes in closer distance have always biggest priority regardless on age",
       .index = &at.probe_priority_distance},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// Distance starts at 100, the middle of 50 to 150, while Lod starts at 3, the top of its range.
void GrassMaterialSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  // The two forms can be mixed within a row: Lod has a numeric default and a text range. Quality
  // gives no range at all, so this table sets no limits for it.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Distance",
       .printed_default = 100,
       .editor_kind = "spinbox",
       .printed_range = IntRange{50, 150, 1},
       .index = &distance_index},
      {.type = VariableType::kInteger,
       .name = "Lod",
       .printed_default = 3,
       .editor_kind = "spinbox",
       .range_text = "0 3 1",
       .index = &lod_index},
      {.type = VariableType::kInteger,
       .name = "Quality",
       .default_text = "0",
       .editor_kind = "spinbox",
       .index = &quality_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// GeometryLevel is signed: it runs from -5 to 5 with 0 in the middle, eleven values in all, so
// code reading it must allow for negative numbers.
void TerrainGenMaterialSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                        const BaseClass* parent) {
  // Detail shares its name with the water pool variable but has its own slot and a wider range, 0
  // to 3 instead of 0 to 2, so a limit changed in one does not carry over. SoftAlpha and
  // DetailDistance state no range.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Detail",
       .default_text = "1",
       .editor_kind = "spinbox",
       .printed_range = IntRange{0, 3, 1},
       .index = &detail_index},
      {.type = VariableType::kInteger,
       .name = "SoftAlpha",
       .default_text = "1",
       .editor_kind = "spinbox",
       .index = &soft_alpha_index},
      {.type = VariableType::kScalar,
       .name = "DetailDistance",
       .default_text = "1",
       .editor_kind = "editbox",
       .index = &detail_distance_index},
      {.type = VariableType::kInteger,
       .name = "GeometryLevel",
       .default_text = "0",
       .editor_kind = "spinbox",
       .printed_range = IntRange{-5, 5, 1},
       .index = &geometry_level_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

// The choices are known at compile time, so the row points at a constant list, whereas
// OverallQuality in the display settings gathers its options from the project at run time.
void GraphicsQualitySettingsClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  // The default "3" is matched to an option by its value, which makes Ultra the starting choice.
  // Renumbering the options means changing this default and the description with them.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "ObjectDrawDistanceScale",
       .default_text = "3",
       .editor_kind = "combobox",
       .description = "Low - 0.3f, Medium - 0.5f, High - 0.75f, Ultra - 1.0f",
       .options = kObjectDrawDistanceScaleOptions,
       .index = &object_draw_distance_scale_index},
  };
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

}  // namespace tsr
