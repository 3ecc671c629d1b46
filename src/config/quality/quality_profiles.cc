/*
 * Declares the variables of the fur and distant shadow quality profiles, and of the two module
 * settings that list such profiles. Each registration method passes a static table to
 * RegisterConfigVariables; a row holds the variable's type, name, default, editor hints and the
 * address of the static field for its index. The list classes hold a single object array whose row
 * names the profile class by text, which ties each list to its profile.
 */
#include "config/quality/quality_profiles.h"

#include "config/support/config_variable_table.h"

namespace tsr {

// Checks the descriptor objects, not the profiles created from them. The static index fields don't
// count towards sizeof, so adding a variable to a table leaves these sizes alone, while a new data
// member raises them. A further descriptor class that uses the GlobalAllocator belongs in this
// check too.
static_assert(sizeof(FurQualityProfileClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(FurQualityProfilesClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(DistantShadowsProfileClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(DistantShadowsQualityProfilesClass) <= ISmallBlockAllocator::kMaxBlockSize,
              "the GlobalAllocator serves blocks of up to 640 bytes");

namespace {

// One table for both heightmap texture sizes.
const ParmEnumInteger kHeightmapTextureSizeOptions[] = {
    {"512", 512}, {"1024", 1024}, {"2048", 2048}, {"4096", 4096}, {}};
// The numbers are the values of the AOType variable, whose default 5 selects "Precomputed &
// Runtime". Its range text starts with 0 and 6, the first and last values here, so a new option
// means changing both. The empty last entry ends the list.
const ParmEnumInteger kAOTypeOptions[] = {{"Disabled", 0},
                                          {"Postprocess HalfRes", 1},
                                          {"Postprocess MixedRes", 2},
                                          {"Postprocess FullRes", 3},
                                          {"Precomputed Only", 4},
                                          {"Precomputed & Runtime", 5},
                                          {"Runtime Only", 6},
                                          {}};

}  // namespace

// The struct's own initializers set every index to kNotFound, so no values are needed here.
DistantShadowsProfileClass::VariableIndexes DistantShadowsProfileClass::variable_index;

// The first variable picks a point between a material's own shell limits: for limits of 10 and 30,
// the default 0.5 stands for 20. The second is an absolute count, independent of the material,
// with the default at 30, the upper end of its range.
void FurQualityProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "ShellCountLerpCoef",
       .default_text = "0.5",
       .editor_kind = "editbox",
       .range_text = "0 1",
       .description = "Lerp coef for number of shells based on min and max shell count setting "
                      "in material (0 = min, 1 = max)",
       .index = &shell_count_lerp_coef_index},
      {.type = VariableType::kInteger,
       .name = "ShellCountMax",
       .default_text = "30",
       .editor_kind = "spinbox",
       .range_text = "0 30 1",
       .description = "Maximal absolute number of fur shells.",
       .index = &shell_count_max_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The row's object class is the registered name "FurQualityProfile", without the "Class" ending of
// the C++ type. A change of that registered name has to be repeated here.
void FurQualityProfilesClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "FurQualityProfiles",
       .editor_kind = "object",
       .object_class = "FurQualityProfile",
       .index = &fur_quality_profiles_index},
  };
  // The template argument names this descriptor's base, ModuleSettingsClass. The profile classes
  // derive from BaseClass and leave the argument out.
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Terrain shadows, object shadows and precomputed AO follow one pattern: a cascade count from 0 to
// 2, where 0 turns the part off, then a near and a far scale. The defaults make the far scale
// twice the near one: 2.0 and 4.0 for terrain and AO, 1.5 and 3.0 for objects. A far terrain pixel
// thus covers 16 square meters against 4 for a near one.
void DistantShadowsProfileClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  // The table is built on the first call and keeps these addresses for later calls. That works
  // because the struct is a static member; if it belonged to a descriptor object, later calls
  // would still write into the first one.
  VariableIndexes& at = variable_index;
  // The pixel limits set how fast a heightmap is renewed. A square 2048 texture has 4194304
  // pixels, so a full pass takes 32 frames at the default maximum of 131072 and 128 frames at the
  // minimum of 32768. The object heightmap's limits are lower, 16384 and 32768, giving 256 and 128
  // frames at the same size, and it has separate limits of 512 and 1024 entities. Each default
  // minimum lies below its maximum; keep that order when changing one.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "TextureSize",
       .default_text = "2048",
       .editor_kind = "combobox",
       .range_text = "512 4096 2048",
       .description = "Size of texture used for heightmap shadows.",
       .options = kHeightmapTextureSizeOptions,
       .index = &at.texture_size},
      {.type = VariableType::kInteger,
       .name = "MinPixelsPerFrame",
       .default_text = "32768",
       .editor_kind = "spinbox",
       .description = "Min pixels updated per frame",
       .index = &at.min_pixels_per_frame},
      {.type = VariableType::kInteger,
       .name = "MaxPixelsPerFrame",
       .default_text = "131072",
       .editor_kind = "spinbox",
       .description = "Max pixels updated per frame",
       .index = &at.max_pixels_per_frame},
      {.type = VariableType::kInteger,
       .name = "TerrainCascadesNum",
       .default_text = "2",
       .editor_kind = "spinbox",
       .range_text = "0 2 1",
       .description = "Number of cascades for terrain shadows (0 = disable)",
       .index = &at.terrain_cascades_num},
      {.type = VariableType::kScalar,
       .name = "TerrainMetersPerPixelNear",
       .default_text = "2.0",
       .editor_kind = "editbox",
       .description = "Meters per pixel for near cascade of terrain shadows",
       .index = &at.terrain_meters_per_pixel_near},
      {.type = VariableType::kScalar,
       .name = "TerrainMetersPerPixelFar",
       .default_text = "4.0",
       .editor_kind = "editbox",
       .description = "Meters per pixel for far cascade of terrain shadows",
       .index = &at.terrain_meters_per_pixel_far},
      {.type = VariableType::kInteger,
       .name = "ObjectsCascadesNum",
       .default_text = "1",
       .editor_kind = "spinbox",
       .range_text = "0 2 1",
       .description = "Number of cascades for object shadows (0 = disable)",
       .index = &at.objects_cascades_num},
      {.type = VariableType::kScalar,
       .name = "ObjectsMetersPerPixelNear",
       .default_text = "1.5",
       .editor_kind = "editbox",
       .description = "Meters per pixel for near cascade of object shadows",
       .index = &at.objects_meters_per_pixel_near},
      {.type = VariableType::kScalar,
       .name = "ObjectsMetersPerPixelFar",
       .default_text = "3.0",
       .editor_kind = "editbox",
       .description = "Meters per pixel for far cascade of object shadows",
       .index = &at.objects_meters_per_pixel_far},
      {.type = VariableType::kInteger,
       .name = "AOCascadesNum",
       .default_text = "1",
       .editor_kind = "spinbox",
       .range_text = "0 2 1",
       .description = "Number of cascades for precomputed AO (0 = disable)",
       .index = &at.ao_cascades_num},
      {.type = VariableType::kScalar,
       .name = "AOMetersPerPixelNear",
       .default_text = "2.0",
       .editor_kind = "editbox",
       .description = "Meters per pixel for near cascade of precomputed AO",
       .index = &at.ao_meters_per_pixel_near},
      {.type = VariableType::kScalar,
       .name = "AOMetersPerPixelFar",
       .default_text = "4.0",
       .editor_kind = "editbox",
       .description = "Meters per pixel for far cascade of precomputed AO",
       .index = &at.ao_meters_per_pixel_far},
      {.type = VariableType::kInteger,
       .name = "AOType",
       .default_text = "5",
       .editor_kind = "combobox",
       .range_text = "0 6 1",
       .description = "Type of AO computation used.",
       .options = kAOTypeOptions,
       .index = &at.ao_type},
      {.type = VariableType::kInteger,
       .name = "ObjHeightmapTextureSize",
       .default_text = "2048",
       .editor_kind = "combobox",
       .range_text = "512 4096 2048",
       .description = "Size of texture used for objects heightmap.",
       .options = kHeightmapTextureSizeOptions,
       .index = &at.obj_heightmap_texture_size},
      {.type = VariableType::kScalar,
       .name = "ObjHeightmapMetersPerPixel",
       .default_text = "2.0",
       .editor_kind = "editbox",
       .description = "Meters per pixel for objects heightmap",
       .index = &at.obj_heightmap_meters_per_pixel},
      {.type = VariableType::kInteger,
       .name = "ObjHeightmapMinPixelsPerFrame",
       .default_text = "16384",
       .editor_kind = "spinbox",
       .description = "Min pixels updated per frame for objects heightmap",
       .index = &at.obj_heightmap_min_pixels_per_frame},
      {.type = VariableType::kInteger,
       .name = "ObjHeightmapMaxPixelsPerFrame",
       .default_text = "32768",
       .editor_kind = "spinbox",
       .description = "Max pixels updated per frame for objects heightmap",
       .index = &at.obj_heightmap_max_pixels_per_frame},
      {.type = VariableType::kInteger,
       .name = "ObjHeightmapMinEntitiesPerFrame",
       .default_text = "512",
       .editor_kind = "spinbox",
       .description = "Min entities updated per frame for objects heightmap.",
       .index = &at.obj_heightmap_min_entities_per_frame},
      {.type = VariableType::kInteger,
       .name = "ObjHeightmapMaxEntitiesPerFrame",
       .default_text = "1024",
       .editor_kind = "spinbox",
       .description = "Max entities updated per frame for objects heightmap.",
       .index = &at.obj_heightmap_max_entities_per_frame},
  };
  // Each row stores its index through its own pointer, so the order of the struct's fields does
  // not matter, but moving a row changes the order in which the variables are declared.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Built like the fur list: one object array, here of "DistantShadowsProfile" objects. The array
// row has no default text.
void DistantShadowsQualityProfilesClass::RegisterVariables(ClassRegistry* registry,
                                                           const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "DistantShadowsQualityProfiles",
       .editor_kind = "object",
       .object_class = "DistantShadowsProfile",
       .index = &distant_shadows_quality_profiles_index},
  };
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
