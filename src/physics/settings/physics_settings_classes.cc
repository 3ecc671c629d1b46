/*
 * Declares the variables of the physics data classes. Each RegisterVariables holds a static table
 * whose rows give a variable's type, name, default text and editor hints, and passes it to
 * RegisterConfigVariables. A row also carries the address of the class's static index for that
 * variable, which is how code such as the settings builder later finds the value in a container.
 * Rows that hold objects name the expected class by its registered name. The formatting helpers at
 * the top produce the default text of vector variables.
 */
#include "physics/settings/physics_settings_classes.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "config/support/config_variable_table.h"
#include "reflection/variables/variable_table.h"
#include "system/math/math_types.h"

namespace tsr {
namespace {

// Rounded half up to two decimals; "-0" becomes "0".
std::string FormatComponent(float value) {
  // Adding 0.5 before floor sends ties upwards for both signs: 0.125 gives floor(13.0) and so
  // 0.13, while -0.125 gives floor(-12.0) and so -0.12.
  const double rounded = std::floor(static_cast<double>(value) * 100.0 + 0.5) / 100.0;
  // Room for the largest float: 39 digits, a sign, the point and two decimals.
  char text[64];
  // Two decimals are printed even for whole numbers, so a finite value has a point, and the loop
  // that strips zeros stops there: 10 goes from "10.00" to "10." and keeps the zero of its ten.
  std::snprintf(text, sizeof(text), "%.2f", rounded == 0.0 ? 0.0 : rounded);
  std::string out = text;
  while (!out.empty() && out.back() == '0') out.pop_back();
  // The point is left last only when both decimals were zeros, as in "0.00", which ends as "0";
  // "-9.81" loses nothing.
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

// The numbers are what the variable stores and do not follow the order of the list. NORMAL is 0,
// which is also the default text of Response1 and Response2. The empty entry closes the list, so
// new options go before it.
const ParmEnumInteger kResponseOptions[] = {
    {"NONE", 2},
    {"STATIC", 1},
    {"NORMAL", 0},
    {},
};

}  // namespace

const char* FormatVectorDefault(const Vector3& value) {
  const std::string text =
      FormatComponent(value.x) + " " + FormatComponent(value.y) + " " + FormatComponent(value.z);
  // `text` ends with this function, but the pointer goes into a static table and must outlive it,
  // so the kept copy is returned and not text.c_str().
  return KeepDeclarationText(text.c_str());
}

void PhysicsSettingsClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // Built on the first call and reused by later ones, so the gravity text is formatted once. The
  // defaults for iterations, ticks, margin and gravity repeat the member initializers of
  // PhysicsSettings, which apply when there is no settings container; change both together.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Iterations",
       .printed_default = 10,
       .editor_kind = "spinbox",
       .range_text = "1 60 1",
       .description = "Maximum number of fixed steps per engine update",
       .index = &iterations_index},
      {.type = VariableType::kInteger,
       .name = "Ticks",
       .printed_default = 60,
       .editor_kind = "spinbox",
       .printed_range = IntRange{20, 1000, 10},
       .description = "Update rate of the physics simulation",
       .index = &ticks_index},
      {.type = VariableType::kScalar,
       .name = "Margin",
       .default_text = "0.025",
       .editor_kind = "editbox",
       .range_text = "0 1 0.001",
       .description = "Default collision margin",
       .index = &margin_index},
      {.type = VariableType::kVector3,
       .name = "Gravity",
       .default_text = FormatVectorDefault(Vector3{0.0f, -9.81f, 0.0f}),
       .editor_kind = "editbox",
       .description = "Acceleration due to gravity near the surface of the Earth",
       .index = &gravity_index},
      {.type = VariableType::kBoolean,
       .name = "GridBP",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Use grid broadphase for large scenes",
       .index = &grid_bp_index},
      {.type = VariableType::kObject,
       .name = "Interactions",
       .editor_kind = "object",
       .description = "",
       .object_class = "InteractionDef",
       .index = &interactions_index},
  };
  // The base class is named here because this class derives from ModuleSettingsClass; the other
  // tables, whose classes derive directly from BaseClass, leave the argument out.
  RegisterConfigVariables<ModuleSettingsClass>(*this, registry, parent, kRows, &FindObjectClass);
}

// Each object_class text equals the kRegisteredName of a descriptor, which can differ from its C++
// name: "ResponseIndex" is PhysicsResponseActorClass. Renaming one means changing both. The
// settings builder also checks the class of the elements it reads, so an array given another
// element class here would have its elements skipped there.
void PhysicsInteractionDefClass::RegisterVariables(ClassRegistry* registry,
                                                   const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kStringArray,
       .name = "Layers",
       .editor_kind = "editbox",
       .description = "Definition of interaction layers",
       .index = &layers_index},
      {.type = VariableType::kObjectArray,
       .name = "LayerPresets",
       .editor_kind = "object",
       .description = "Interaction layers preset",
       .object_class = "LayerPreset",
       .index = &layer_presets_index},
      {.type = VariableType::kObjectArray,
       .name = "ResponseIndices",
       .editor_kind = "object",
       .description = "Response index preset",
       .object_class = "ResponseIndex",
       .index = &response_indices_index},
      {.type = VariableType::kObjectArray,
       .name = "Matrix",
       .editor_kind = "interactionMatrix",
       .description = "Interaction layers matrix",
       .object_class = "InteractionMatrixRow",
       .index = &matrix_index},
      {.type = VariableType::kObjectArray,
       .name = "ResponseMatrix",
       .editor_kind = "object",
       .description = "Interaction response matrix",
       .object_class = "InteractionResponseMatrixRow",
       .index = &response_matrix_index},
      {.type = VariableType::kFlags,
       .name = "LayersFilter",
       .default_text = "0",
       .editor_kind = "flags",
       .description = "Filter used in diagnostics mode",
       .index = &layers_filter_index},
      {.type = VariableType::kFlags,
       .name = "LayerProjectile",
       .default_text = "0",
       .editor_kind = "flags",
       .description = "Projectile interaction layer used in material cursor",
       .index = &layer_projectile_index},
      {.type = VariableType::kObject,
       .name = "DefaultParticlePreset",
       .editor_kind = "object",
       .description = "Default preset for filtering geometries particles collide with",
       .object_class = "ParticleCollisionPreset",
       .index = &default_particle_preset_index},
      {.type = VariableType::kObjectArray,
       .name = "AdditionalParticlePresets",
       .editor_kind = "object",
       .description = "Additional presets for filtering geometries particles collide with",
       .object_class = "ParticleCollisionPreset",
       .index = &additional_particle_presets_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The mask is the only variable. A preset's name is not among its data: the settings builder takes
// the path of the container's name.
void PhysicsLayerPresetClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kFlags,
       .name = "Mask",
       .default_text = "0",
       .editor_kind = "flags",
       .description = "Used layers",
       .index = &mask_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Like a layer preset, this is known by the path of its container's name and stores only the
// number that name stands for.
void PhysicsResponseActorClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kInteger,
       .name = "Index",
       .default_text = "0",
       .editor_kind = "spinbox",
       .range_text = "0 15 1",
       .description = "Response actor index",
       .index = &index_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The row does not say which layer it belongs to; its place in the Matrix array does. Inserting or
// removing a row therefore moves the rows after it to other layers.
void PhysicsInteractionMatrixRowClass::RegisterVariables(ClassRegistry* registry,
                                                         const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kFlags,
       .name = "Interacts",
       .default_text = "0",
       .editor_kind = "flags",
       .description = "Interaction layers",
       .index = &interacts_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Unlike a row of the layer matrix, this one names both of its sides itself, as strings, so its
// place in the array is not needed to tell them. Each side has its own response, which allows a
// pair such as STATIC (1) for one actor and NORMAL (0) for the other.
void PhysicsInteractionResponseMatrixRowClass::RegisterVariables(ClassRegistry* registry,
                                                                 const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Index1",
       .editor_kind = "combobox",
       .description = "Index1",
       .index = &index1_index},
      {.type = VariableType::kString,
       .name = "Index2",
       .editor_kind = "combobox",
       .description = "Index2",
       .index = &index2_index},
      {.type = VariableType::kInteger,
       .name = "Response1",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Interaction response of actor 1",
       .options = kResponseOptions,
       .index = &response1_index},
      {.type = VariableType::kInteger,
       .name = "Response2",
       .default_text = "0",
       .editor_kind = "combobox",
       .description = "Interaction response of actor 2",
       .options = kResponseOptions,
       .index = &response2_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// Here the name is a variable of its own, unlike in layer presets and response indices. Values are
// fetched through the indices, so the order of the rows need not follow the order in which the
// settings builder fills its preset.
void ParticleCollisionPresetClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "Name",
       .editor_kind = "editbox",
       .index = &name_index},
      {.type = VariableType::kBoolean,
       .name = "Ocean",
       .editor_kind = "checkbox",
       .description = "Collide with ocean",
       .index = &ocean_index},
      {.type = VariableType::kFlags,
       .name = "LayerMask",
       .default_text = "0",
       .editor_kind = "flags",
       .description = "Layers to collide with",
       .index = &layer_mask_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

// The layer preset is given as a string and not as an object, so it has to be looked up by name.
// None of these rows declares a default text, so the 0.025 declared for the Margin of the physics
// settings is not repeated for this one.
void GeometryParamClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kString,
       .name = "LayerPreset",
       .editor_kind = "editcombobox",
       .description = "Layer preset",
       .index = &layer_preset_index},
      {.type = VariableType::kResourceNameArray,
       .name = "SurfaceProperties",
       .editor_kind = "resourcePickerSimple",
       .range_text = "",
       .description = "General surface properties",
       .index = &surface_properties_index},
      {.type = VariableType::kScalar,
       .name = "Mass",
       .editor_kind = "editcombobox",
       .range_text = "0 100000",
       .description = "Mass (kg)",
       .index = &mass_index},
      {.type = VariableType::kScalar,
       .name = "Margin",
       .editor_kind = "editcombobox",
       .range_text = "0 1",
       .description = "Collision margin (epsilon for math inaccuracy",
       .index = &margin_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
