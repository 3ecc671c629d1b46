/*
 * Each class here describes one kind of data container: it carries the name the class is
 * registered under, a RegisterVariables that declares its variables, and one static index for each
 * of them. The indices belong to the class and not to an object, so one registration serves every
 * container of that class. They start as kNotFound and are of use only once RegisterVariables has
 * run. The classes form a tree through object variables: the settings hold an interaction
 * definition, which holds the presets, response indices and matrix rows.
 */
#pragma once
// The reflected data of the physics module: its settings (stepping, margin, gravity,
// broadphase, interactions), the interaction definition with its layers, presets, response
// indices and matrices, the particle collision presets, and the geometry parameter set.

#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

// Top of the tree, and the one class here that derives from ModuleSettingsClass.
// BuildPhysicsSettings accepts only containers of this class or one derived from it.
class PhysicsSettingsClass : public ModuleSettingsClass {
  TSR_TYPED_ITEM(PhysicsSettingsClass, ModuleSettingsClass);

 public:
  // This text, not the C++ name, is what object_class entries and data refer to, so changing it
  // breaks the link to them.
  static constexpr const char* kRegisteredName = "PhysicsSettings";
  using ModuleSettingsClass::ModuleSettingsClass;
  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // Use these only on a container whose class has been checked: the same number names another
  // variable in another class.
  inline static uint32_t iterations_index = kNotFound;
  inline static uint32_t ticks_index = kNotFound;
  inline static uint32_t margin_index = kNotFound;
  inline static uint32_t gravity_index = kNotFound;
  inline static uint32_t grid_bp_index = kNotFound;
  // Holds a PhysicsInteractionDefClass object; the settings builder leaves the layer tables empty
  // when it is null.
  inline static uint32_t interactions_index = kNotFound;
};

// Groups the layer names with the objects that refer to them, so that masks and matrix rows can be
// read against one list of layers.
class PhysicsInteractionDefClass : public BaseClass {
  TSR_TYPED_ITEM(PhysicsInteractionDefClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "InteractionDef";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The order of this array matters, since matrix rows are matched to layers by position.
  inline static uint32_t layers_index = kNotFound;
  inline static uint32_t layer_presets_index = kNotFound;
  inline static uint32_t response_indices_index = kNotFound;
  inline static uint32_t matrix_index = kNotFound;
  inline static uint32_t response_matrix_index = kNotFound;
  inline static uint32_t layers_filter_index = kNotFound;
  inline static uint32_t layer_projectile_index = kNotFound;
  // A single object, while the additional presets are an array; both hold
  // ParticleCollisionPresetClass.
  inline static uint32_t default_particle_preset_index = kNotFound;
  inline static uint32_t additional_particle_presets_index = kNotFound;
};

class PhysicsLayerPresetClass : public BaseClass {
  TSR_TYPED_ITEM(PhysicsLayerPresetClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "LayerPreset";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t mask_index = kNotFound;
};

// Gives a number to a name; the name is the path of the container.
class PhysicsResponseActorClass : public BaseClass {
  TSR_TYPED_ITEM(PhysicsResponseActorClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "ResponseIndex";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t index_index = kNotFound;
};

// One layer's interactions as a mask; the row's position in the array gives the layer.
class PhysicsInteractionMatrixRowClass : public BaseClass {
  TSR_TYPED_ITEM(PhysicsInteractionMatrixRowClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "InteractionMatrixRow";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t interacts_index = kNotFound;
};

// Responses for one pair of indices: response1 goes with index1 and response2 with index2.
class PhysicsInteractionResponseMatrixRowClass : public BaseClass {
  TSR_TYPED_ITEM(PhysicsInteractionResponseMatrixRowClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "InteractionResponseMatrixRow";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t index1_index = kNotFound;
  inline static uint32_t index2_index = kNotFound;
  inline static uint32_t response1_index = kNotFound;
  inline static uint32_t response2_index = kNotFound;
};

// Read by the settings builder into the plain ParticleCollisionPreset struct, with the name kept
// beside it as the key.
class ParticleCollisionPresetClass : public BaseClass {
  TSR_TYPED_ITEM(ParticleCollisionPresetClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "ParticleCollisionPreset";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t name_index = kNotFound;
  inline static uint32_t ocean_index = kNotFound;
  inline static uint32_t layer_mask_index = kNotFound;
};

// Stands apart from the tree: no object variable declared by the other classes here refers to it.
class GeometryParamClass : public BaseClass {
  TSR_TYPED_ITEM(GeometryParamClass, BaseClass);

 public:
  static constexpr const char* kRegisteredName = "GeometryParam";
  using BaseClass::BaseClass;
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t layer_preset_index = kNotFound;
  inline static uint32_t surface_properties_index = kNotFound;
  inline static uint32_t mass_index = kNotFound;
  inline static uint32_t margin_index = kNotFound;
};

// A vector as a default text: components with at most two decimals, rounded half up, trailing
// zeros and point dropped, one blank between them ("0 -9.81 0").
struct Vector3;
// The returned text is kept beyond the call, so it can be stored in a static table; the caller
// does not free it.
const char* FormatVectorDefault(const Vector3& value);

}  // namespace tsr
