/*
 * Builds the data object for weather settings and declares the config variables that describe it.
 * The descriptor's CreateContainer allocates the object through the class's own operator new,
 * while RegisterVariables passes a table of names, defaults, editor hints and index addresses to
 * the shared registration helper. The indexes are static members, so all descriptor objects of
 * this class share one set. Creating an object neither reads nor changes them.
 */
#include "config/weather/weather_parameters.h"

#include "config/support/config_variable_table.h"
#include "system/memory/small_block_allocator.h"

namespace tsr {

// Checked at compile time because operator new below sends every request to this allocator. A
// field that pushes the object past the block limit breaks the build instead of failing at run
// time.
static_assert(sizeof(WeatherParameters) <= ISmallBlockAllocator::kMaxBlockSize,
              "the GlobalAllocator serves blocks of up to 640 bytes");

RefPtr<BaseContainer> WeatherParametersClass::CreateContainer(const ResourceName& name) {
  // Since operator new is noexcept, a null block makes the new expression skip the constructor and
  // yield null. The caller then gets an empty RefPtr and must test it before use.
  return RefPtr<BaseContainer>(new WeatherParameters(this, name));
}

void WeatherParametersClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  constexpr const char* kWetness = "Wetness";
  // Shared by the seven rows that hold a duration in minutes; a default of 0.5 there means 30
  // seconds.
  constexpr const char* kWetMinutes = "0 1000";
  // Shared by the three start thresholds, which are compared with a wetness between 0 and 1.
  constexpr const char* kWetnessLevel = "0 1";
  // Static, so the rows are built once and keep their addresses after the call. Designated
  // initializers must follow the field order of ConfigVariable, and a field left out takes its
  // default. The defaults are repeated as member initializers in WeatherParameters, so a change
  // such as WetnessDryTime's 1.0 has to be made in both places.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "WetnessUseGameTime",
       .printed_default = 0,
       .editor_kind = "checkbox",
       .description = "If we should use game time for all times regarding wetness simulation. "
                      "Otherwise real time will be used",
       .category = kWetness,
       .index = &wetness_use_game_time_index},
      {.type = VariableType::kScalar,
       .name = "WetnessTimeMultiplier",
       .printed_float_default = 1.0,
       .editor_kind = "editbox",
       .description = "Global multiplier for all times used for wetness simulation",
       .category = kWetness,
       .index = &wetness_time_multiplier_index},
      {.type = VariableType::kScalar,
       .name = "WetnessWetTime",
       .printed_float_default = 0.5,
       .editor_kind = "editbox",
       .range_text = kWetMinutes,
       .description = "Time (in minutes) it takes for wetness to increase from 0 to 1",
       .category = kWetness,
       .index = &wetness_wet_time_index},
      {.type = VariableType::kScalar,
       .name = "WetnessDryTime",
       .printed_float_default = 1.0,
       .editor_kind = "editbox",
       .range_text = kWetMinutes,
       .description = "Time (in minutes) it takes for wetness to decrease from 1 to 0",
       .category = kWetness,
       .index = &wetness_dry_time_index},
      {.type = VariableType::kScalar,
       .name = "WaterAccumCracksStart",
       .printed_float_default = 0.8f,
       .editor_kind = "editbox",
       .range_text = kWetnessLevel,
       .description = "Value of wetness when water accumulation in cracks starts to increase",
       .category = kWetness,
       .index = &water_accum_cracks_start_index},
      {.type = VariableType::kScalar,
       .name = "WaterAccumCracksTime",
       .printed_float_default = 1.0,
       .editor_kind = "editbox",
       .range_text = kWetMinutes,
       .description =
           "Time (in minutes) it takes for water accumulation in cracks to increase from 0 to 1",
       .category = kWetness,
       .index = &water_accum_cracks_time_index},
      {.type = VariableType::kScalar,
       .name = "WaterAccumCracksDryTime",
       .printed_float_default = 2.0,
       .editor_kind = "editbox",
       .range_text = kWetMinutes,
       .description =
           "Time (in minutes) it takes for water accumulation in cracks to decrease from 1 to 0",
       .category = kWetness,
       .index = &water_accum_cracks_dry_time_index},
      {.type = VariableType::kScalar,
       .name = "WaterAccumPuddlesStart",
       .printed_float_default = 1.0,
       .editor_kind = "editbox",
       .range_text = kWetnessLevel,
       .description = "Value of wetness when water accumulation in puddles starts to increase",
       .category = kWetness,
       .index = &water_accum_puddles_start_index},
      {.type = VariableType::kScalar,
       .name = "WaterAccumPuddlesTime",
       .printed_float_default = 2.0,
       .editor_kind = "editbox",
       .range_text = kWetMinutes,
       .description =
           "Time (in minutes) it takes for water accumulation in puddles to increase from 0 to 1",
       .category = kWetness,
       .index = &water_accum_puddles_time_index},
      {.type = VariableType::kScalar,
       .name = "WaterAccumPuddlesDryTime",
       .printed_float_default = 4.0,
       .editor_kind = "editbox",
       .range_text = kWetMinutes,
       .description =
           "Time (in minutes) it takes for water accumulation in puddles to decrease from 1 to 0",
       .category = kWetness,
       .index = &water_accum_puddles_dry_time_index},
      {.type = VariableType::kScalar,
       .name = "WetnessTreeScaleStart",
       .printed_float_default = 0.5,
       .editor_kind = "editbox",
       .range_text = kWetnessLevel,
       .description = "Value of wetness when tree scaling starts",
       .category = kWetness,
       .index = &wetness_tree_scale_start_index},
      // The description repeats the puddles' text, as the editors know it.
      {.type = VariableType::kScalar,
       .name = "WetnessTreeScaleTime",
       .printed_float_default = 1.0,
       .editor_kind = "editbox",
       .range_text = kWetMinutes,
       .description =
           "Time (in minutes) it takes for water accumulation in puddles to increase from 0 to 1",
       .category = kWetness,
       .index = &wetness_tree_scale_time_index},
      {.type = VariableType::kResourceName,
       .name = "LightningPrefab",
       .default_text = "",
       .editor_kind = "resourcePickerSimple",
       .range_text = "et",
       .category = kWetness,
       .index = &lightning_prefab_index},
  };
  // The row count travels with the array type or is lost if kRows decays, so pass the array
  // itself; FindObjectClass goes along by address and is not called here.
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Forwards only the descriptor and name; the typed fields get their starting values from the
// member initializers in the header, not from the container's values.
WeatherParameters::WeatherParameters(WeatherParametersClass* parameters_class,
                                     const ResourceName& name)
    : BaseSource(parameters_class, name) {}

void* WeatherParameters::operator new(size_t size) noexcept {
  // The assertion above keeps the size of this class far below the 32-bit limit, so the cast loses
  // nothing. A derived class would inherit this operator with its own size, which that assertion
  // does not cover.
  return GlobalAllocator->Alloc(static_cast<uint32_t>(size));
}

void WeatherParameters::operator delete(void* block) {
  // The language leaves open whether deleting a null pointer reaches this function, so null is
  // filtered here. Other blocks must have come from the same allocator's Alloc.
  if (block != nullptr) GlobalAllocator->Free(block);
}

}  // namespace tsr
