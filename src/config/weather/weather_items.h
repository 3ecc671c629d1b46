#pragma once
// The weather's graph variables: fifteen float arrays edited as curves in the graph dialog, each
// declared with one option record per curve it holds. The data object keeps the curves the
// weather system builds from them in one table per value kind.

#include <cstdint>

#include "config/support/curve.h"
#include "reflection/classes/base_class.h"
#include "reflection/containers/base_source.h"
#include "system/containers/generic_array.h"
#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"

namespace tsr {

// The classes that own the variables some curves are linked to, by class hash.
namespace weather_link_class {
inline constexpr uint32_t kAtmosphere = ClassHash("WeatherAtmosphere");
inline constexpr uint32_t kSun = ClassHash("WeatherSun");
inline constexpr uint32_t kGodRays = ClassHash("WeatherGodRays");
inline constexpr uint32_t kSunMask = ClassHash("WeatherSunMask");
inline constexpr uint32_t kMoon = ClassHash("WeatherMoon");
inline constexpr uint32_t kStars = ClassHash("WeatherStars");
inline constexpr uint32_t kClouds = ClassHash("WeatherClouds");
inline constexpr uint32_t kDistantClouds = ClassHash("WeatherDistantClouds");
inline constexpr uint32_t kRain = ClassHash("WeatherRain");
}  // namespace weather_link_class

// The slots in which the owning classes keep the indices of the linked variables once they have
// registered them; -1 until then. Curves that drive one variable share its slot.
struct WeatherLinkSlots {
  // Atmosphere.
  int32_t probe_desaturate_sky_box = -1;
  int32_t sun_intensity_lv = -1;
  int32_t residual_light_lv = -1;
  int32_t directional_intensity = -1;
  int32_t aerial_perspective_start = -1;
  int32_t aerial_perspective_start_transition = -1;
  int32_t aerial_perspective_strength = -1;
  int32_t aerial_perspective_raymarch_distance = -1;
  int32_t rayleigh_scale = -1;
  int32_t rayleigh_scattering = -1;
  int32_t rayleigh_exp_distrib = -1;
  int32_t mie_scale = -1;
  int32_t mie_absorption_scale = -1;
  int32_t mie_scattering = -1;
  int32_t mie_absorption = -1;
  int32_t mie_exp_distrib = -1;
  int32_t mie_phase_function_g = -1;
  int32_t absorption_scale = -1;
  int32_t absorption = -1;
  int32_t absorption_tent = -1;
  int32_t fog_lv = -1;
  int32_t sun_tint = -1;
  int32_t ground_intensity_lv = -1;
  int32_t ground_color = -1;
  int32_t moon_intensity_lv = -1;
  int32_t atmo_distance_fog_start = -1;
  int32_t atmo_distance_fog_end = -1;
  int32_t atmo_horizon_fog_scale = -1;
  int32_t atmo_horizon_fog_bias = -1;
  // Sun and moon: one light level for both.
  int32_t sun_moon_lv = -1;
  int32_t sun_disk_color = -1;
  int32_t god_rays_intensity = -1;
  int32_t sun_mask_intensity = -1;
  int32_t sun_mask_sun_size = -1;
  int32_t vertical_streak_intensity = -1;
  int32_t diagonal_streak_intensity = -1;
  int32_t moon_size = -1;
  int32_t moon_fake_glow_size = -1;
  int32_t moon_fake_glow_intensity = -1;
  // Stars.
  int32_t stars_intensity_lv = -1;
  int32_t milky_way_intensity_lv = -1;
  int32_t pollution_limiting_magnitude = -1;
  // Clouds.
  int32_t clouds_lv = -1;
  int32_t shadow_haze_lv = -1;
  int32_t shadow_haze_color = -1;
  int32_t shadow_haze_blend_amount = -1;
  int32_t top_offset = -1;
  int32_t sun_power = -1;
  int32_t sun_occlusion_strength = -1;
  int32_t self_shadow_strength = -1;
  int32_t curl_tile = -1;
  int32_t curl_strength = -1;
  int32_t overall_density = -1;
  int32_t coverage_modifier = -1;
  int32_t silver_lining = -1;
  int32_t macro_offset = -1;
  // Distant clouds.
  int32_t distant_clouds_intensity_lv = -1;
  int32_t god_rays_mask_strength = -1;
  int32_t global_rot_offset = -1;
  int32_t global_rotation_speed = -1;
  int32_t global_noise_influence = -1;
  int32_t global_noise_speed = -1;
  int32_t global_noise_scale = -1;
  int32_t opacity0 = -1;
  int32_t opacity1 = -1;
  int32_t opacity2 = -1;
  int32_t opacity3 = -1;
  // Rain.
  int32_t color_coef = -1;
  int32_t color_intensity = -1;
  int32_t density = -1;
  int32_t fogginess_min = -1;
  int32_t fogginess_max = -1;
  int32_t speed = -1;
  int32_t drop_distance = -1;
  int32_t distant_rain_start_distance = -1;
  int32_t distant_rain_end_distance = -1;
};

extern WeatherLinkSlots g_weather_link_slots;

class WeatherItemsClass : public BaseClass {
  TSR_TYPED_ITEM(WeatherItemsClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  // A WeatherItems from the engine heap; null when the heap gives nothing.
  RefPtr<BaseContainer> CreateContainer(const ResourceName& name) override;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t sun_lighting_params_index = BaseClass::kNotFound;
  inline static uint32_t moon_lighting_params_index = BaseClass::kNotFound;
  inline static uint32_t sun_camera_params_index = BaseClass::kNotFound;
  inline static uint32_t sun_atmosphere_params_index = BaseClass::kNotFound;
  inline static uint32_t moon_atmosphere_params_index = BaseClass::kNotFound;
  inline static uint32_t sun_params_index = BaseClass::kNotFound;
  inline static uint32_t moon_params_index = BaseClass::kNotFound;
  inline static uint32_t stars_params_index = BaseClass::kNotFound;
  inline static uint32_t clouds_params_index = BaseClass::kNotFound;
  inline static uint32_t dist_clouds_params_index = BaseClass::kNotFound;
  inline static uint32_t fog_entity_params_index = BaseClass::kNotFound;
  inline static uint32_t rain_by_time_params_index = BaseClass::kNotFound;
  inline static uint32_t rain_by_intensity_params_index = BaseClass::kNotFound;
  inline static uint32_t sun_lightning_params_index = BaseClass::kNotFound;
  inline static uint32_t moon_lightning_params_index = BaseClass::kNotFound;
};

// One curve the weather system built, with the samples it keeps beside it.
template <typename T>
struct WeatherCurveEntry {
  Curve<T> curve;
  GenericArray<float> samples;
};

template <typename T>
using WeatherCurveArrays = GenericArray<WeatherCurveEntry<T>>[2];

// The curves by value kind, in the kind order of the graph records. Members are destroyed in
// reverse: the float curves first, the colour curves last; within an entry its samples before
// its curve.
struct WeatherCurveTable {
  WeatherCurveArrays<FColor> colors;
  WeatherCurveArrays<Vector3> vectors3;
  WeatherCurveArrays<Vector2> vectors2;
  WeatherCurveArrays<float> floats;
};

class WeatherItems : public BaseSource {
  TSR_TYPED_ITEM(WeatherItems, BaseSource);

 public:
  WeatherItems(WeatherItemsClass* items_class, const ResourceName& name);

  // Nothing here reads or writes these; the weather system fills them.
  bool built = false;
  WeatherCurveTable curves;
  bool changed = false;
  GenericArray<uint32_t> pending;
};

}  // namespace tsr
