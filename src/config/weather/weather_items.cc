/*
 * Describes the weather's graph variables to the reflection system. ByElevation and ByFraction
 * make one record per curve, the records form tables closed by an empty one, Graph wraps a table
 * as a variable, and RegisterVariables hands the variables over. A linked curve carries the
 * address of a slot in g_weather_link_slots and the hash of the class that owns the variable it
 * drives. The slots are shared with those classes, so a slot has a usable index only after its
 * owner has registered. WeatherItems just holds the curves built from all this.
 */
#include "config/weather/weather_items.h"

#include "config/support/config_variable_table.h"
#include "config/support/new_container.h"
#include "reflection/variables/graph_options.h"

namespace tsr {

// Every slot starts from the constant -1, so the object is ready before any run-time
// initialisation, and other source files can take a slot's address or store an index in it during
// start-up.
WeatherLinkSlots g_weather_link_slots;

namespace {

// The kind belongs to the curve and not to the variable: Graph registers every variable as a float
// array, whether its curves give colours, vectors or single floats. WeatherCurveTable has one
// member for each of these four kinds.
constexpr GraphValueKind kColour = GraphValueKind::kColor;
constexpr GraphValueKind kVector3 = GraphValueKind::kVector3;
constexpr GraphValueKind kVector2 = GraphValueKind::kVector2;
constexpr GraphValueKind kFloat = GraphValueKind::kFloat;

// Curves over the sun's or moon's elevation in degrees.
ParmEnumGraphData ByElevation(const char* name, int32_t id, GraphValueKind kind, float y_minimum,
                              float y_maximum, int32_t* link_slot = nullptr,
                              uint32_t link_class = 0) {
  // The record is filled by position, and its four range numbers are all floats, so swapping two
  // of them would still compile. "TargetEV" with -5 and 5 becomes x from -90 to 90 and y from -5
  // to 5. Without the last two arguments the curve is unlinked: null slot, class 0.
  return {name, id, kind, -90.0f, 90.0f, y_minimum, y_maximum, link_slot, link_class};
}

// Curves over a fraction from 0 to 1 (time of day, rain intensity).
ParmEnumGraphData ByFraction(const char* name, int32_t id, GraphValueKind kind, float y_minimum,
                             float y_maximum, int32_t* link_slot = nullptr,
                             uint32_t link_class = 0) {
  // Differs from ByElevation only in the x range, so choosing the wrong helper compiles but gives
  // the curve the wrong horizontal axis.
  return {name, id, kind, 0.0f, 1.0f, y_minimum, y_maximum, link_slot, link_class};
}

// A reference, so that &slots.x in the tables is the address of the shared slot. Copying the
// values instead would fix every link at -1, since the tables are made before the owners register.
WeatherLinkSlots& slots = g_weather_link_slots;
namespace links = weather_link_class;

// The ids are written out and do not follow the row order: 6 comes after 1 here, and 45 after 5.
// Only the sky box curve is linked. The empty record has to stay last in this and every other
// table, because Graph passes on a bare pointer without a count, so new curves go above it.
const ParmEnumGraphData kSunLighting[] = {
    ByElevation("DirectLightColor", 0, kColour, 0, 1),
    ByElevation("DirectLightLV", 1, kFloat, -20, 20),
    ByElevation("ShadowFactor", 6, kFloat, 0, 1),
    ByElevation("IndirectLightColor", 2, kColour, 0, 1),
    ByElevation("IndirectLightLV", 3, kFloat, 0, 1),
    ByElevation("ProbeReflectionEV", 7, kFloat, -5, 5),
    ByElevation("ProbeDiffuseEV", 8, kFloat, -5, 5),
    ByElevation("ProbeReflectionColor", 9, kColour, 0, 1),
    ByElevation("ProbeDiffuseColor", 10, kColour, 0, 1),
    ByElevation("ProbeDesaturateSkyBox", 4, kFloat, 0, 1, &slots.probe_desaturate_sky_box,
                links::kAtmosphere),
    ByElevation("ProbeReflectionDesaturation", 5, kFloat, 0, 1),
    ByElevation("ProbeDiffuseDesaturation", 45, kFloat, 0, 1),
    ByElevation("LightGlobalAOPower", 77, kFloat, 0, 1),
    {},
};

// Repeats three of the sun's curves with the same ids 0, 1 and 6 and the same ranges. An id is
// therefore unique within its table but not across tables, and telling the sun's curve from the
// moon's also takes the variable that holds it.
const ParmEnumGraphData kMoonLighting[] = {
    ByElevation("DirectLightColor", 0, kColour, 0, 1),
    ByElevation("DirectLightLV", 1, kFloat, -20, 20),
    ByElevation("ShadowFactor", 6, kFloat, 0, 1),
    {},
};

// None of these curves is linked. The two limits span -20 to 20, wider than the -5 to 5 of the
// target itself.
const ParmEnumGraphData kSunCamera[] = {
    ByElevation("TargetEV", 11, kFloat, -5, 5),
    ByElevation("TargetBrightness", 16, kFloat, 0, 1),
    ByElevation("TargetEVLimitBright", 12, kFloat, -20, 20),
    ByElevation("TargetEVLimitDark", 13, kFloat, -20, 20),
    {},
};

// Also used by the moon's atmosphere table and by the fog table, whose linked curves belong to the
// same class.
const uint32_t kAtmo = links::kAtmosphere;
// Every curve here is linked to the atmosphere class. A record has a single y range, so all parts
// of a colour or vector share it: each of the three AbsorptionTent values lies between 0.01 and
// 60. That range and those of the two ExpDistrib curves start above 0, which keeps zero out of the
// curve.
const ParmEnumGraphData kSunAtmosphere[] = {
    ByElevation("SunIntensityLV", 14, kFloat, -12, 20, &slots.sun_intensity_lv, kAtmo),
    ByElevation("ResidualLightLV", 78, kFloat, -12, 20, &slots.residual_light_lv, kAtmo),
    ByElevation("DirectionalIntensity", 15, kFloat, 0, 1, &slots.directional_intensity, kAtmo),
    ByElevation("AerialPerspectiveStart", 95, kFloat, 0, 1, &slots.aerial_perspective_start, kAtmo),
    ByElevation("AerialPerspectiveStartTransition", 96, kFloat, 0, 1,
                &slots.aerial_perspective_start_transition, kAtmo),
    ByElevation("AerialPerspectiveStrength", 97, kFloat, 0, 20, &slots.aerial_perspective_strength,
                kAtmo),
    ByElevation("AerialPerspectiveRaymarchDistance", 98, kFloat, 0, 500,
                &slots.aerial_perspective_raymarch_distance, kAtmo),
    ByElevation("RayleighScale", 17, kFloat, 0, 1, &slots.rayleigh_scale, kAtmo),
    ByElevation("RayleighScattering", 18, kColour, 0, 1, &slots.rayleigh_scattering, kAtmo),
    ByElevation("RayleighExpDistrib", 19, kFloat, 0.1f, 32, &slots.rayleigh_exp_distrib, kAtmo),
    ByElevation("MieScale", 20, kFloat, 0, 1, &slots.mie_scale, kAtmo),
    ByElevation("MieAbsorptionScale", 21, kFloat, 0, 1, &slots.mie_absorption_scale, kAtmo),
    ByElevation("MieScattering", 22, kColour, 0, 1, &slots.mie_scattering, kAtmo),
    ByElevation("MieAbsorption", 23, kColour, 0, 1, &slots.mie_absorption, kAtmo),
    ByElevation("MieExpDistrib", 24, kFloat, 0.1f, 16, &slots.mie_exp_distrib, kAtmo),
    ByElevation("MiePhaseFunctionG", 25, kFloat, 0, 1, &slots.mie_phase_function_g, kAtmo),
    ByElevation("AbsorptionScale", 26, kFloat, 0, 1, &slots.absorption_scale, kAtmo),
    ByElevation("Absorption", 27, kColour, 0, 1, &slots.absorption, kAtmo),
    ByElevation("AbsorptionTent", 28, kVector3, 0.01f, 60, &slots.absorption_tent, kAtmo),
    ByElevation("FogLV", 29, kFloat, -20, 20, &slots.fog_lv, kAtmo),
    ByElevation("SunTint", 30, kColour, 0, 1, &slots.sun_tint, kAtmo),
    ByElevation("GroundIntensityLV", 137, kFloat, -5, 5, &slots.ground_intensity_lv, kAtmo),
    ByElevation("GroundColor", 138, kColour, 0, 1, &slots.ground_color, kAtmo),
    {},
};

// DirectionalIntensity has the same id and the same slot as in the sun's table, so both curves
// drive one atmosphere variable. The two intensity levels stay apart, with ids 14 and 31 and a
// slot each.
const ParmEnumGraphData kMoonAtmosphere[] = {
    ByElevation("MoonIntensityLV", 31, kFloat, -12, 20, &slots.moon_intensity_lv, kAtmo),
    ByElevation("DirectionalIntensity", 15, kFloat, 0, 1, &slots.directional_intensity, kAtmo),
    {},
};

// These curves run over a fraction, unlike the sun's lighting, camera and atmosphere tables. Their
// links go to three classes, so the class must be checked row by row when one is added. The
// links:: prefix matters: plain kSun would name this table and not the class hash.
const ParmEnumGraphData kSun[] = {
    ByFraction("SunLV", 32, kFloat, -20, 20, &slots.sun_moon_lv, links::kSun),
    ByFraction("GodRaysIntensity", 33, kFloat, 0, 1, &slots.god_rays_intensity, links::kGodRays),
    ByFraction("SunMaskIntensity", 34, kFloat, 0, 1, &slots.sun_mask_intensity, links::kSunMask),
    ByFraction("SunMaskSunSize", 35, kFloat, 0, 1, &slots.sun_mask_sun_size, links::kSunMask),
    ByFraction("VerticalStreakIntensity", 36, kFloat, 0, 5, &slots.vertical_streak_intensity,
               links::kSunMask),
    ByFraction("DiagonalStreakIntensity", 37, kFloat, 0, 5, &slots.diagonal_streak_intensity,
               links::kSunMask),
    ByFraction("SunDiskColor", 38, kColour, 0, 1, &slots.sun_disk_color, links::kSun),
    {},
};

// MoonLV shares the slot of SunLV but names the moon's class, so the one index in that slot has to
// suit both classes. Zenith and azimuth are unlinked and in radians: 0 to 180 degrees, and -180 to
// 180 degrees.
const ParmEnumGraphData kMoon[] = {
    ByFraction("MoonLV", 39, kFloat, -20, 20, &slots.sun_moon_lv, links::kMoon),
    ByFraction("MoonZenith", 40, kFloat, 0, 3.141592f),
    ByFraction("MoonAzimuth", 41, kFloat, -3.141592f, 3.141592f),
    ByFraction("MoonSize", 79, kFloat, 0, 1, &slots.moon_size, links::kMoon),
    ByFraction("MoonFakeGlowSize", 80, kFloat, 0, 10, &slots.moon_fake_glow_size, links::kMoon),
    ByFraction("MoonFakeGlowIntensity", 81, kFloat, 0, 10, &slots.moon_fake_glow_intensity,
               links::kMoon),
    {},
};

// Curve names can repeat between tables: IntensityLV appears here with id 66 and in the distant
// clouds with id 99, each with a slot of its own.
const ParmEnumGraphData kStars[] = {
    ByFraction("IntensityLV", 66, kFloat, -20, 20, &slots.stars_intensity_lv, links::kStars),
    ByFraction("MilkyWayIntensityLV", 82, kFloat, -20, 20, &slots.milky_way_intensity_lv,
               links::kStars),
    ByFraction("PollutionLimitingMagnitude", 135, kFloat, 1, 8, &slots.pollution_limiting_magnitude,
               links::kStars),
    {},
};

// Needs a name of its own because kClouds in this namespace is the table below.
const uint32_t kCloudsLink = links::kClouds;
// CloudsSizeXZ and CloudHeightRange have no link, so whatever uses them has to read the curves
// themselves. Both values of the height range share the limits -1000 and 100000.
// SelfShadowStrength, CurlTile and SilverLining start above 0.
const ParmEnumGraphData kClouds[] = {
    ByFraction("CloudsLV", 42, kFloat, -20, 20, &slots.clouds_lv, kCloudsLink),
    ByFraction("CloudsSizeXZ", 43, kFloat, 0, 1000000),
    ByFraction("CloudHeightRange", 44, kVector2, -1000, 100000),
    ByFraction("ShadowHazeLV", 57, kFloat, -20, 20, &slots.shadow_haze_lv, kCloudsLink),
    ByFraction("ShadowHazeColor", 56, kColour, 0, 1, &slots.shadow_haze_color, kCloudsLink),
    ByFraction("ShadowHazeBlendAmount", 58, kFloat, 0, 1, &slots.shadow_haze_blend_amount,
               kCloudsLink),
    ByFraction("TopOffset", 47, kFloat, -50000, 50000, &slots.top_offset, kCloudsLink),
    ByFraction("SunPower", 48, kFloat, -20, 20, &slots.sun_power, kCloudsLink),
    ByFraction("SunOcclusionStrength", 49, kFloat, 0, 1, &slots.sun_occlusion_strength,
               kCloudsLink),
    ByFraction("SelfShadowStrength", 134, kFloat, 0.01f, 10, &slots.self_shadow_strength,
               kCloudsLink),
    ByFraction("CurlTile", 51, kFloat, 0.001f, 1, &slots.curl_tile, kCloudsLink),
    ByFraction("CurlStrength", 52, kFloat, -10, 10, &slots.curl_strength, kCloudsLink),
    ByFraction("OverallDensity", 53, kFloat, 0, 10, &slots.overall_density, kCloudsLink),
    ByFraction("CoverageModifier", 55, kFloat, 0, 2, &slots.coverage_modifier, kCloudsLink),
    ByFraction("SilverLining", 62, kFloat, 0.1f, 1, &slots.silver_lining, kCloudsLink),
    ByFraction("MacroOffset", 136, kFloat, -1, 1, &slots.macro_offset, kCloudsLink),
    {},
};

const uint32_t kDistant = links::kDistantClouds;
// All rows are linked to the distant clouds class. The opacity ids go up in steps of six (102,
// 108, 114, 120), so the id of one cannot be had by adding 1 to the id before it.
const ParmEnumGraphData kDistantClouds[] = {
    ByFraction("IntensityLV", 99, kFloat, -20, 20, &slots.distant_clouds_intensity_lv, kDistant),
    ByFraction("GodRaysMaskStrength", 100, kFloat, 0, 10, &slots.god_rays_mask_strength, kDistant),
    ByFraction("GlobalRotOffset", 101, kFloat, 0, 359, &slots.global_rot_offset, kDistant),
    ByFraction("GlobalRotationSpeed", 103, kFloat, 0, 20, &slots.global_rotation_speed, kDistant),
    ByFraction("GlobalNoiseInfluence", 104, kFloat, 0, 2, &slots.global_noise_influence, kDistant),
    ByFraction("GlobalNoiseSpeed", 105, kFloat, 0, 10, &slots.global_noise_speed, kDistant),
    ByFraction("GlobalNoiseScale", 106, kFloat, 0, 5, &slots.global_noise_scale, kDistant),
    ByFraction("Opacity0", 102, kFloat, 0, 1, &slots.opacity0, kDistant),
    ByFraction("Opacity1", 108, kFloat, 0, 1, &slots.opacity1, kDistant),
    ByFraction("Opacity2", 114, kFloat, 0, 1, &slots.opacity2, kDistant),
    ByFraction("Opacity3", 120, kFloat, 0, 1, &slots.opacity3, kDistant),
    {},
};

// The three densities are unlinked, while the other four curves drive variables of the atmosphere
// class. That class is thus fed both by curves over elevation and by these over a fraction.
const ParmEnumGraphData kFogEntity[] = {
    ByFraction("HeightDensity", 63, kFloat, 0, 1),
    ByFraction("DistanceDensity", 64, kFloat, 0, 1),
    ByFraction("HazeDensity", 65, kFloat, 0, 1),
    ByFraction("AtmoDistanceFogStart", 83, kFloat, 0, 1, &slots.atmo_distance_fog_start, kAtmo),
    ByFraction("AtmoDistanceFogEnd", 84, kFloat, 0, 1, &slots.atmo_distance_fog_end, kAtmo),
    ByFraction("AtmoHorizonFogScale", 130, kFloat, 0, 10, &slots.atmo_horizon_fog_scale, kAtmo),
    ByFraction("AtmoHorizonFogBias", 131, kFloat, 1, 10, &slots.atmo_horizon_fog_bias, kAtmo),
    {},
};

const uint32_t kRain = links::kRain;
// DryingSpeed and WetnessOffset are unlinked. WettingSpeed, the counterpart of DryingSpeed, is in
// the next table because it depends on how hard it rains and not on the time.
const ParmEnumGraphData kRainByTime[] = {
    ByFraction("ColorCoef", 70, kColour, 0, 1, &slots.color_coef, kRain),
    ByFraction("ColorIntensity", 71, kFloat, 0, 2, &slots.color_intensity, kRain),
    ByFraction("DryingSpeed", 72, kFloat, 0, 10),
    ByFraction("WetnessOffset", 73, kFloat, 0, 1),
    {},
};

// Here x is the rain intensity, so 0 is the left end of each curve and 1 the heaviest rain.
// DropSizeXY and WettingSpeed have no slot; the other curves drive the rain class.
const ParmEnumGraphData kRainByIntensity[] = {
    ByFraction("Density", 85, kFloat, 0, 1, &slots.density, kRain),
    ByFraction("FogginessMin", 86, kFloat, 0, 1, &slots.fogginess_min, kRain),
    ByFraction("FogginessMax", 87, kFloat, 0, 1, &slots.fogginess_max, kRain),
    ByFraction("Speed", 88, kFloat, 0, 50, &slots.speed, kRain),
    ByFraction("DropDistance", 89, kFloat, 0, 100, &slots.drop_distance, kRain),
    ByFraction("DropSizeXY", 90, kVector2, 0, 100),
    ByFraction("DistantRainStartDistance", 91, kFloat, 0, 1000, &slots.distant_rain_start_distance,
               kRain),
    ByFraction("DistantRainEndDistance", 92, kFloat, 0, 1000, &slots.distant_rain_end_distance,
               kRain),
    ByFraction("WettingSpeed", 93, kFloat, 0, 10),
    {},
};

// The sun's and the moon's lightning share one table.
const ParmEnumGraphData kLightning[] = {
    ByElevation("DirectLightColor", 109, kColour, 0, 1),
    ByElevation("DirectLightLV", 110, kFloat, -20, 20),
    {},
};

// Graph variables: float arrays without default or description, range "0" or "1".
ConfigVariable Graph(const char* name, const char* range, const ParmEnumGraphData* curves,
                     uint32_t* index) {
  // Only the pointer to the curves is kept, so a table must live as long as the registered
  // variable, which is why the tables are at namespace scope and not local. Default text and
  // description are left at the defaults of ConfigVariable.
  return {.type = VariableType::kScalarArray,
          .name = name,
          .editor_kind = "graphDialog",
          .range_text = range,
          .index = index,
          .graph_options = curves};
}

}  // namespace

// Overridden so that containers of this class are WeatherItems, with room for the built curves.
// NewContainer is given this class and the name, the two arguments the WeatherItems constructor
// takes.
RefPtr<BaseContainer> WeatherItemsClass::CreateContainer(const ResourceName& name) {
  return NewContainer<WeatherItems>(this, name);
}

void WeatherItemsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The range text is "1" for exactly the moon variables whose curves run over elevation;
  // MoonParams runs over a fraction and has "0". Both lightning rows point at kLightning, so an
  // edit to that table changes the sun's and the moon's variable together, though each keeps its
  // own index.
  static const ConfigVariable kRows[] = {
      Graph("SunLightingParams", "0", kSunLighting, &sun_lighting_params_index),
      Graph("MoonLightingParams", "1", kMoonLighting, &moon_lighting_params_index),
      Graph("SunCameraParams", "0", kSunCamera, &sun_camera_params_index),
      Graph("SunAtmosphereParams", "0", kSunAtmosphere, &sun_atmosphere_params_index),
      Graph("MoonAtmosphereParams", "1", kMoonAtmosphere, &moon_atmosphere_params_index),
      Graph("SunParams", "0", kSun, &sun_params_index),
      Graph("MoonParams", "0", kMoon, &moon_params_index),
      Graph("StarsParams", "0", kStars, &stars_params_index),
      Graph("CloudsParams", "0", kClouds, &clouds_params_index),
      Graph("DistCloudsParams", "0", kDistantClouds, &dist_clouds_params_index),
      Graph("FogEntityParams", "0", kFogEntity, &fog_entity_params_index),
      Graph("RainByTimeParams", "0", kRainByTime, &rain_by_time_params_index),
      Graph("RainByIntensityParams", "0", kRainByIntensity, &rain_by_intensity_params_index),
      Graph("SunLightningParams", "0", kLightning, &sun_lightning_params_index),
      Graph("MoonLightningParams", "1", kLightning, &moon_lightning_params_index),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Builds no curves: the flags start false and the arrays empty from their own initialisers, so a
// new object has to be filled before its curves are of use.
WeatherItems::WeatherItems(WeatherItemsClass* items_class, const ResourceName& name)
    : BaseSource(items_class, name) {}

}  // namespace tsr
