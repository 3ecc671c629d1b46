/*
 * Declares the variables that make up sky and cloud quality: names, defaults, editor ranges and
 * the slots for their registered indexes. The classes nest, with the module settings holding an
 * array of environment profiles, each of which refers to one atmosphere and one cloud profile.
 * Every RegisterVariables here follows the same path: a static row table goes to
 * RegisterConfigVariables together with FindObjectClass. No rendering happens here; the values are
 * only described.
 */
#include "config/quality/environment_profiles.h"

#include "config/support/config_variable_table.h"

namespace tsr {

// A class that outgrows the largest block stops the build here. The list is kept by hand, so
// another class using this allocator needs its own line.
static_assert(sizeof(AtmosphereProfileClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(EnvironmentProfileClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(EnvironmentQualityProfileClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(VolCloudsProfileClass) <= ISmallBlockAllocator::kMaxBlockSize,
              "the GlobalAllocator serves blocks of up to 640 bytes");

// The struct's member initialisers supply kNotFound, so an index added to the struct needs no
// change here, unlike the effect_index arrays.
AtmosphereProfileClass::VariableIndexes AtmosphereProfileClass::variable_index;
VolCloudsProfileClass::VariableIndexes VolCloudsProfileClass::variable_index;

// Range texts read as lowest, highest and step, so "4 128 1" allows whole numbers from 4 to 128.
// The default sky view of 64 by 64 has 4096 texels and the camera volume of 32 by 32 by 32 has
// 32768; doubling every side of the volume costs eight times as many.
void AtmosphereProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  VariableIndexes& at = variable_index;
  // The minimum and maximum sample counts are separate variables with the same range. Their
  // defaults keep the minimum below the maximum, 4 against 64 and 4 against 14, and a changed
  // default should preserve that.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector2,
       .name = "SkyViewResolution",
       .default_text = "64 64",
       .editor_kind = "editbox",
       .index = &at.sky_view_resolution},
      {.type = VariableType::kVector3,
       .name = "CameraVolumeResolution",
       .default_text = "32 32 32",
       .editor_kind = "editbox",
       .index = &at.camera_volume_resolution},
      {.type = VariableType::kBoolean,
       .name = "HighQualityCameraVolume",
       .default_text = "false",
       .editor_kind = "checkbox",
       .description = "Enable depth occlusion and object shadows baked into CameraVolume",
       .index = &at.high_quality_camera_volume},
      {.type = VariableType::kInteger,
       .name = "SkyViewMinSamples",
       .default_text = "4",
       .editor_kind = "spinbox",
       .range_text = "4 128 1",
       .index = &at.sky_view_min_samples},
      {.type = VariableType::kInteger,
       .name = "SkyViewMaxSamples",
       .default_text = "64",
       .editor_kind = "spinbox",
       .range_text = "4 128 1",
       .index = &at.sky_view_max_samples},
      {.type = VariableType::kInteger,
       .name = "RaymarchMinSamples",
       .default_text = "4",
       .editor_kind = "spinbox",
       .range_text = "4 128 1",
       .index = &at.raymarch_min_samples},
      {.type = VariableType::kInteger,
       .name = "RaymarchMaxSamples",
       .default_text = "14",
       .editor_kind = "spinbox",
       .range_text = "4 128 1",
       .index = &at.raymarch_max_samples},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Both rows are objects without default text, so a profile's numbers live in the two objects it
// refers to. The object_class texts name their classes and must change together with those names.
void EnvironmentProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObject,
       .name = "AtmosphereProfile",
       .editor_kind = "object",
       .object_class = "AtmosphereProfile",
       .index = &atmosphere_profile_index},
      {.type = VariableType::kObject,
       .name = "VolCloudsProfile",
       .editor_kind = "object",
       .object_class = "VolCloudsProfile",
       .index = &vol_clouds_profile_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// One array variable holds all the profiles, so their number is a matter of data and a single
// index slot is enough.
void EnvironmentQualityProfileClass::RegisterVariables(ClassRegistry* registry,
                                                       const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kObjectArray,
       .name = "EnvironmentQualityProfiles",
       .editor_kind = "object",
       .object_class = "EnvironmentProfile",
       .index = &environment_quality_profiles_index},
  };
  // Classes derived from ModuleSettingsClass name that base in this call; the profile classes
  // built on plain BaseClass leave it out.
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Cost grows unevenly across these ranges. Detail noise is a volume, so 32 per side is 32768
// texels while 128 is 2097152, 64 times as many; the shadow map is flat, so going from 128 to 256
// only multiplies its texels by four.
void VolCloudsProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  VariableIndexes& at = variable_index;
  // TemporalResponse is the only scalar here: its slider runs from 0 to 1 in steps of 0.01, and
  // the other four rows take whole numbers.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "NumSamples",
       .default_text = "128",
       .editor_kind = "spinbox",
       .range_text = "16 256 1",
       .description = "Number of (maximum) raymarch samples per pxel.",
       .index = &at.num_samples},
      {.type = VariableType::kInteger,
       .name = "ShadowmapResolution",
       .default_text = "128",
       .editor_kind = "spinbox",
       .range_text = "32 256 1",
       .description = "Resolution of volumetric clouds shadowmap.",
       .index = &at.shadowmap_resolution},
      {.type = VariableType::kInteger,
       .name = "ShadowmapDispatchesPerFrame",
       .default_text = "2",
       .editor_kind = "spinbox",
       .range_text = "1 4 1",
       .description = "Speed of computation of cloud shadowmap. Higher = faster, but more "
                      "expensive.",
       .index = &at.shadowmap_dispatches_per_frame},
      {.type = VariableType::kInteger,
       .name = "DetailNoiseResolution",
       .default_text = "32",
       .editor_kind = "spinbox",
       .range_text = "16 128 1",
       .description = "Resolution (Width*Height*Depth) of detail noise volume texture.",
       .index = &at.detail_noise_resolution},
      {.type = VariableType::kScalar,
       .name = "TemporalResponse",
       .default_text = "0.8",
       .editor_kind = "slider",
       .range_text = "0 1 0.01",
       .description = "Temporal strength",
       .index = &at.temporal_response},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
