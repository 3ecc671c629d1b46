#pragma once
// The entity component classes of physics bodies. CommonPhysicsComponentClass declares the
// layers, BodyPhysicsComponentClass what a level designer sets for any body (activation, mass,
// damping, sleeping, simulation state), and "RigidBody" (PhysicsRigidBodyComponentClass) turns
// a source into a static or dynamic body when the entity is made: from a list of geometry
// definitions or from the collision geometry of the entity's model.

#include <cstdint>

#include "entity_runtime/components/entity_component_class.h"
#include "reflection/variables/variable_decl.h"

namespace tsr {

class CommonPhysicsComponentClass : public EntityComponentClass {
  TSR_TYPED_ITEM(CommonPhysicsComponentClass, EntityComponentClass);

 public:
  inline static uint32_t layers_index = kNotFound;
  inline static uint32_t layer_preset_index = kNotFound;

  CommonPhysicsComponentClass(const char* name, BaseClass* parent);
};

class BodyPhysicsComponentClass : public CommonPhysicsComponentClass {
  TSR_TYPED_ITEM(BodyPhysicsComponentClass, CommonPhysicsComponentClass);

 public:
  static constexpr const char* kRegisteredName = "";
  inline static uint32_t active_index = kNotFound;
  inline static uint32_t mass_index = kNotFound;
  inline static uint32_t center_of_mass_index = kNotFound;
  inline static uint32_t gravity_index = kNotFound;
  inline static uint32_t linear_damping_index = kNotFound;
  inline static uint32_t angular_damping_index = kNotFound;
  inline static uint32_t linear_sleeping_index = kNotFound;
  inline static uint32_t angular_sleeping_index = kNotFound;
  inline static uint32_t sim_state_index = kNotFound;
  inline static uint32_t response_index_index = kNotFound;

  BodyPhysicsComponentClass(const char* name, BaseClass* parent);
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
};

class PhysicsRigidBodyComponentClass : public BodyPhysicsComponentClass {
  TSR_TYPED_ITEM(PhysicsRigidBodyComponentClass, BodyPhysicsComponentClass);

 public:
  static constexpr const char* kRegisteredName = "RigidBody";
  // Geometry definitions one source may list; the rest are left out.
  static constexpr uint32_t kMaxGeometries = 4096;
  inline static uint32_t model_geometry_index = kNotFound;
  inline static uint32_t geometries_index = kNotFound;
  inline static uint32_t static_index = kNotFound;
  inline static uint32_t kinematic_index = kNotFound;
  inline static uint32_t ccd_radius_index = kNotFound;

  PhysicsRigidBodyComponentClass(const char* name, BaseClass* parent);
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // The body, installed as the entity's physics component; null (silently) when the entity
  // has no physics world or already a body, or nothing gives a shape.
  EntityComponent* CreateComponent(BaseContainer* source, ManagedInstance* prefab_data,
                                   const EntityComponentCreateContext& context) override;
  // Visual object component classes.
  bool MatchesClass(const BaseClass* descriptor) const override;
  // One "RigidBody" per entity.
  GenericArray<uint64_t> GetExclusiveClassKeys() const override;
};

// "Ragdoll": a ragdoll (BulletRagdollComponent) of the named "RagdollDef" for an entity that
// shows a mesh, enabled at once or kept in the component list until enabled.
class PhysicsRagdollComponentClass : public BodyPhysicsComponentClass {
  TSR_TYPED_ITEM(PhysicsRagdollComponentClass, BodyPhysicsComponentClass);

 public:
  static constexpr const char* kRegisteredName = "Ragdoll";
  inline static uint32_t definition_index = kNotFound;
  inline static uint32_t enabled_on_start_index = kNotFound;

  PhysicsRagdollComponentClass(const char* name, BaseClass* parent);
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;
  // Null (silently) without a definition, a mesh or a loadable "RagdollDef".
  EntityComponent* CreateComponent(BaseContainer* source, ManagedInstance* prefab_data,
                                   const EntityComponentCreateContext& context) override;
  bool MatchesClass(const BaseClass* descriptor) const override;
  // One "Ragdoll" per entity.
  GenericArray<uint64_t> GetExclusiveClassKeys() const override;
};

}  // namespace tsr
