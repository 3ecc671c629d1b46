/*
 * Declares the lens flare settings as tables of variable rows, one table per class, and hands each
 * table to RegisterConfigVariables. The classes nest by name: a configuration holds an array of
 * profiles, and a profile holds an array of sets. Each row points at a static index member, so the
 * index belongs to the class as a whole and not to one object. These members start as kNotFound,
 * so registration has to come before they are used to reach a variable.
 */
#include "config/weather/lens_flares.h"

#include "config/support/config_variable_table.h"

namespace tsr {

void LensFlaresSetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The table is static: it is built once, on the first call, and its rows keep their addresses
  // afterwards. The initialisers are designated, so fields must follow the order in which
  // ConfigVariable declares them, and a field left out keeps its default, as default_text does for
  // Material.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Name",
       .default_text = "None",
       .editor_kind = "editbox",
       .description = "Name of the set this lens flare profile belongs to.",
       .index = &name_index},
      {.type = VariableType::kResourceName,
       .name = "Material",
       .editor_kind = "resourcePickerSimple",
       .range_text = "tmat",
       .description = "Lens flare material used.",
       .index = &material_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void LensFlaresProfileClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Index is an ordinary integer, apart from the profile's position in the Profiles array: the
  // third profile may well have Index 7. Sets refers to its element class by text, so object_class
  // has to change together with the name of the set class.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Index",
       .default_text = "0",
       .editor_kind = "spinbox",
       .description = "Index of the profile (this index is set to light lens flare profile "
                      "property)",
       .index = &index_index},
      {.type = VariableType::kObjectArray,
       .name = "Sets",
       .editor_kind = "object",
       .description = "Lens flare sets used for this profile.",
       .object_class = "LensFlaresSet",
       .index = &sets_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void LensFlaresConfigClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The row keeps only a pointer to this text, which stays valid after the function returns
  // because a string literal lives as long as the program.
  constexpr const char* kOcclusionUse =
      "If we should determine the intensity of the light "
      "sources using occlusion system (valid only if usinf "
      "lens flare occlusion system)";
  // The automatic indices default to -1, below the 0 a new profile starts with, so an untouched
  // profile does not match them. The radii are in metres, so their defaults are 1 cm and 10 cm,
  // while the sun's 0.01 is a hundredth of the screen. A set is called "None" until it is renamed,
  // which differs from both default set names here.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "MaxLensFlares",
       .default_text = "256",
       .editor_kind = "spinbox",
       .description = "Maximum number of lens flares on the screen.",
       .index = &max_lens_flares_index},
      {.type = VariableType::kInteger,
       .name = "AutoIndexSun",
       .default_text = "-1",
       .editor_kind = "spinbox",
       .description = "Automatic lens flare index for Sun",
       .index = &auto_index_sun_index},
      {.type = VariableType::kInteger,
       .name = "AutoIndexMoon",
       .default_text = "-1",
       .editor_kind = "spinbox",
       .description = "Automatic lens flare index for Moon",
       .index = &auto_index_moon_index},
      {.type = VariableType::kInteger,
       .name = "AutoIndexPointLight",
       .default_text = "-1",
       .editor_kind = "spinbox",
       .description = "Automatic lens flare index for point lights",
       .index = &auto_index_point_light_index},
      {.type = VariableType::kInteger,
       .name = "AutoIndexSpotLight",
       .default_text = "-1",
       .editor_kind = "spinbox",
       .description = "Automatic lens flare index for spot lights",
       .index = &auto_index_spot_light_index},
      {.type = VariableType::kScalar,
       .name = "OcclusionSunScreenSize",
       .default_text = "0.01",
       .editor_kind = "editbox",
       .description = "Relative size of the sun on the screen (0-1) for the occlusion testing",
       .index = &occlusion_sun_screen_size_index},
      {.type = VariableType::kScalar,
       .name = "OcclusionLightRadiusMin",
       .default_text = "0.01",
       .editor_kind = "editbox",
       .description = "Min radius (in meters) used for the occlusion testing for point/spot light",
       .index = &occlusion_light_radius_min_index},
      {.type = VariableType::kScalar,
       .name = "OcclusionLightRadiusMax",
       .default_text = "0.1",
       .editor_kind = "editbox",
       .description = "Max radius (in meters) used for the occlusion testing for point/spot light",
       .index = &occlusion_light_radius_max_index},
      {.type = VariableType::kString,
       .name = "LensFlareSetFirstPersonName",
       .default_text = "FirstPerson",
       .editor_kind = "editbox",
       .description = "Name of the lens flare set for first person lens flares",
       .index = &lens_flare_set_first_person_name_index},
      {.type = VariableType::kString,
       .name = "LensFlareSetThirdPersonName",
       .default_text = "ThirdPerson",
       .editor_kind = "editbox",
       .description = "Name of the lens flare set for third person lens flares",
       .index = &lens_flare_set_third_person_name_index},
      {.type = VariableType::kBoolean,
       .name = "UseLensFlareOcclusionSystem",
       .default_text = "true",
       .editor_kind = "checkbox",
       .description =
           "Use occlusion system specialized for lens flares and not standard HW queries",
       .index = &use_lens_flare_occlusion_system_index},
      {.type = VariableType::kBoolean,
       .name = "UseIntensityOcclusionForAllLights",
       .default_text = "false",
       .editor_kind = "checkbox",
       .description = kOcclusionUse,
       .index = &use_intensity_occlusion_for_all_lights_index},
      {.type = VariableType::kScalar,
       .name = "SpeedFadeIn",
       .default_text = "10.0",
       .editor_kind = "editbox",
       .description = "Speed coef for fading in",
       .index = &speed_fade_in_index},
      {.type = VariableType::kScalar,
       .name = "SpeedFadeOut",
       .default_text = "10.0",
       .editor_kind = "editbox",
       .description = "Speed coef for fading out",
       .index = &speed_fade_out_index},
      {.type = VariableType::kObjectArray,
       .name = "Profiles",
       .editor_kind = "object",
       .object_class = "LensFlaresProfile",
       .index = &profiles_index},
  };
  // Defaults are given as text whatever the type of the row, so a new one has to be written in a
  // form that suits its type, such as "10.0" for a scalar or "true" for a boolean.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
