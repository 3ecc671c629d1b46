/*
 * Describes the settings of physics components and turns a filled-in container into a live rigid
 * body or ragdoll. Registration binds each named variable to a static index, and the creation code
 * reads values through those indices, so registration has to come first. A rigid body takes its
 * shapes from the entity's mesh or from a list of geometry definitions, receives its dynamic
 * settings and then goes into the entity's physics slot. A ragdoll is built from a definition
 * resource and either starts at once or waits in the component list. Creation returns null when
 * the source cannot give a body.
 */
#include "physics/components/physics_component_classes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "config/support/config_variable_table.h"
#include "entity_runtime/entities/entity.h"
#include "physics/bodies/body_factory.h"
#include "physics/bodies/bullet_dynamic_component.h"
#include "physics/geometry/collision_geometry.h"
#include "physics/geometry/geometry_definition.h"
#include "physics/geometry/physics_geom_desc.h"
#include "physics/geometry/physics_geometry_classes.h"
#include "physics/query/shape_tag.h"
#include "physics/ragdoll/animated_mesh_pose_source.h"
#include "physics/ragdoll/bullet_ragdoll_component.h"
#include "physics/ragdoll/ragdoll_definition_classes.h"
#include "physics/settings/physics_settings.h"
#include "physics/world/physics_world.h"
#include "reflection/containers/base_container.h"
#include "visual/objects/mesh/mesh_object.h"
#include "visual/objects/mesh/mesh_object_component.h"

namespace tsr {
namespace {

constexpr const char* kCategory = "Engine/Physics";

// The table is passed on without a count, so the empty last row marks its end. The numbers go
// straight to SetActive, where 0 sleeps, 1 wakes and 2 never sleeps.
const ParmEnumInteger kActiveOptions[] = {
    {"Inactive", 0}, {"Active", 1}, {"AlwaysActive", 2, "Always active"}, {}};
// These values are cast to SimulationState in CreateComponent, so a new option needs the clamp
// there widened as well.
const ParmEnumInteger kSimStateOptions[] = {{"None", 0}, {"Collision", 1}, {"Simulation", 2}, {}};

// Tells a missing value from one that merely equals the default, which the result of a typed
// getter cannot show.
bool IsSetInChain(const BaseContainer& source, uint32_t index) {
  return source.FindValueInherited(index) != nullptr;
}

// Null when the entity's visual object is not a mesh, or when the mesh has no geometry of this
// type. The entity itself must not be null.
CollisionGeometry* MeshCollisionGeometryOf(const Entity* entity) {
  const MeshObject* mesh = ItemCast<MeshObject>(entity->GetVObject());
  return mesh != nullptr ? ItemCast<CollisionGeometry>(mesh->GetCollisionGeometry()) : nullptr;
}

// The descriptors of the source's geometry definitions and the mass they add; definitions that
// give no shape are left out.
float AddGeometryDescriptors(const BaseContainer& source, const Entity& entity, uint32_t layer_mask,
                             std::vector<PhysicsGeomDesc>& out) {
  using RigidBody = PhysicsRigidBodyComponentClass;
  const auto* list = source.GetArray<VariableType::kObjectArray>(RigidBody::geometries_index);
  const PhysicsSettings* settings = GetPhysicsSettings();
  // Without a list or settings no descriptor is made, and the caller then ends up with no body.
  if (list == nullptr || settings == nullptr) return 0.0f;
  const CollisionGeometry* model = MeshCollisionGeometryOf(&entity);
  // Definitions past kMaxGeometries are ignored, and so are their masses.
  const uint32_t count = std::min(list->Count(), RigidBody::kMaxGeometries);
  float mass = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const auto* element = ItemCast<BaseContainer>((*list)[i].Get());
    // The array can hold null or objects of other classes, and the geometry indices used below
    // have a meaning only for a PhysicsGeometry container.
    if (element == nullptr || element->GetClass() == nullptr ||
        !element->GetClass()->IsA(PhysicsGeometryClass::kClassHash)) {
      continue;
    }
    PhysicsGeomDesc desc;
    if (!DescriptorFromDefinition(*element, *settings, model, layer_mask, desc)) continue;
    // Added only once a descriptor was produced: with masses 2, 3 and 4, where the second gives no
    // shape, the result is 6.
    mass += element->GetFloat(PhysicsGeometryClass::mass_index);
    out.push_back(std::move(desc));
  }
  return mass;
}

// The dynamic settings of the source applied to a new body.
void ApplyBodyValues(const BaseContainer& source, BulletComponent& body) {
  using Body = BodyPhysicsComponentClass;
  using RigidBody = PhysicsRigidBodyComponentClass;
  // Gravity, sleep thresholds and damping matter only for a body that can move, so a static one
  // skips them.
  if (body.IsDynamic()) {
    body.EnableGravity(source.GetBool(Body::gravity_index));
    body.SetSleepingTreshold(source.GetFloat(Body::linear_sleeping_index),
                             source.GetFloat(Body::angular_sleeping_index));
    body.SetDamping(source.GetFloat(Body::linear_damping_index),
                    source.GetFloat(Body::angular_damping_index));
  }
  // Only ever switches kinematic on; a false setting leaves the new body as it was made.
  if (source.GetBool(RigidBody::kinematic_index)) body.SetKinematic(true);
  const PhysicsSettings* settings = GetPhysicsSettings();
  // Without a value in the chain the body keeps the response index it was created with, instead of
  // one found from a missing name.
  if (IsSetInChain(source, Body::response_index_index) && settings != nullptr) {
    const char* name = source.GetString(Body::response_index_index);
    body.SetResponseIndex(
        static_cast<uint8_t>(settings->FindResponseIndex(name != nullptr ? name : "")));
  }
  if (IsSetInChain(source, RigidBody::ccd_radius_index)) {
    const float radius = source.GetFloat(RigidBody::ccd_radius_index);
    const float margin = settings != nullptr ? settings->GetCCDMargin() : 0.0f;
    // The threshold lies just under the radius but never below 90% of it. A radius of 0.5 with a
    // margin of 0.02 gives max(0.45, 0.48) = 0.48; a margin of 0.2 gives max(0.45, 0.3) = 0.45.
    // Without settings the margin is 0 and the threshold equals the radius.
    body.EnableCCD(std::max(0.9f * radius, radius - margin), radius);
  }
}

}  // namespace

CommonPhysicsComponentClass::CommonPhysicsComponentClass(const char* name, BaseClass* parent)
    : EntityComponentClass(name, parent) {}

BodyPhysicsComponentClass::BodyPhysicsComponentClass(const char* name, BaseClass* parent)
    : CommonPhysicsComponentClass(name, parent) {
  // Set in the shared base, so the rigid body and ragdoll classes add only their descriptions.
  SetCategory(kCategory);
}

void BodyPhysicsComponentClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  // Each row's `.index` points at the static member that the creation code reads with. Designated
  // initialisers have to follow the order in which the fields are declared, and a field left out
  // takes its default. As the default texts stand, a dynamic body has mass 1, simulation state 2
  // and activity 0, so it begins asleep.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kFlags,
       .name = "Layers",
       .default_text = "0",
       .editor_kind = "flags",
       .description = "Interaction layers we belong to",
       .index = &layers_index},
      {.type = VariableType::kString,
       .name = "LayerPreset",
       .default_text = "",
       .editor_kind = "editcombobox",
       .description = "Presets of layer definitions",
       .index = &layer_preset_index},
      {.type = VariableType::kInteger,
       .name = "Active",
       .default_text = "0",
       .editor_kind = "combobox",
       .range_text = "0 2 1",
       .description = "Activation state of dynamic body",
       .options = kActiveOptions,
       .index = &active_index},
      {.type = VariableType::kScalar,
       .name = "Mass",
       .default_text = "1",
       .editor_kind = "editbox",
       .range_text = "0 100000",
       .description = "Mass",
       .index = &mass_index},
      {.type = VariableType::kVector3,
       .name = "CenterOfMass",
       .default_text = "0 0 0",
       .editor_kind = "editbox",
       .range_text = "inf inf purpose=coords space=entity",
       .description = "Offset of center of mass",
       .index = &center_of_mass_index},
      {.type = VariableType::kBoolean,
       .name = "Gravity",
       .default_text = "1",
       .editor_kind = "checkbox",
       .description = "Apply gravity?",
       .index = &gravity_index},
      {.type = VariableType::kScalar,
       .name = "LinearDamping",
       .default_text = "0.01",
       .editor_kind = "editbox",
       .range_text = "0 1",
       .description = "Damping of linear velocity",
       .index = &linear_damping_index},
      {.type = VariableType::kScalar,
       .name = "AngularDamping",
       .default_text = "0.01",
       .editor_kind = "editbox",
       .range_text = "0 1",
       .description = "Damping of angular velocity",
       .index = &angular_damping_index},
      {.type = VariableType::kScalar,
       .name = "LinearSleepingThreashold",
       .default_text = "0.8",
       .editor_kind = "editbox",
       .range_text = "0 10",
       .description = "Below this linear velocity the body goes to sleep",
       .index = &linear_sleeping_index},
      {.type = VariableType::kScalar,
       .name = "AngularSleepingThreashold",
       .default_text = "1.0",
       .editor_kind = "editbox",
       .range_text = "0 10",
       .description = "Below this angular velocity the body goes to sleep",
       .index = &angular_sleeping_index},
      {.type = VariableType::kInteger,
       .name = "SimState",
       .default_text = "2",
       .editor_kind = "combobox",
       .description = "Simulation state of the body",
       .options = kSimStateOptions,
       .index = &sim_state_index},
      {.type = VariableType::kString,
       .name = "ResponseIndex",
       .editor_kind = "combobox",
       .description = "Response index to response matrix",
       .index = &response_index_index},
  };
  RegisterConfigVariables<EntityComponentClass>(*this, registry, parent, kRows, &FindObjectClass);
}

PhysicsRigidBodyComponentClass::PhysicsRigidBodyComponentClass(const char* name, BaseClass* parent)
    : BodyPhysicsComponentClass(name, parent) {
  SetDescription("Physics simulation body holder");
}

void PhysicsRigidBodyComponentClass::RegisterVariables(ClassRegistry* registry,
                                                       const BaseClass* parent) {
  // Mass, Layers, SimState and the other shared variables have no rows here: CreateComponent reads
  // them through the indices that BodyPhysicsComponentClass registers.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kBoolean,
       .name = "ModelGeometry",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Use geometry from attached MeshObject component",
       .index = &model_geometry_index},
      {.type = VariableType::kObjectArray,
       .name = "Geometries",
       .editor_kind = "object",
       .description = "geometries",
       .object_class = "PhysicsGeometry",
       .index = &geometries_index},
      {.type = VariableType::kBoolean,
       .name = "Static",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Static or dynamic body",
       .index = &static_index},
      {.type = VariableType::kBoolean,
       .name = "Kinematic",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Kinematic (animated) body",
       .index = &kinematic_index},
      {.type = VariableType::kScalar,
       .name = "CCDRadius",
       .default_text = "0",
       .editor_kind = "editbox",
       .description = "CCD sphere radius",
       .index = &ccd_radius_index},
  };
  RegisterConfigVariables<BodyPhysicsComponentClass>(*this, registry, parent, kRows,
                                                     &FindObjectClass);
}

// Builds the body in one of two ways and attaches it only at the end, so each early return leaves
// the physics slot empty.
EntityComponent* PhysicsRigidBodyComponentClass::CreateComponent(
    BaseContainer* source, ManagedInstance* prefab_data,
    const EntityComponentCreateContext& context) {
  Entity* entity = context.entity;
  PhysicsWorld* world = GetPhysicsWorld(entity);
  // A second body would replace (and delete) the first.
  if (source == nullptr || world == nullptr || entity->GetPhysics() != nullptr) return nullptr;
  // All ones doubles as the mark for "no particular layers chosen", which the mesh branch below
  // tests for.
  const uint32_t layers = ReadLayerMask(*source, 0xFFFFFFFFu, layer_preset_index, layers_index);
  // Clamped before the cast so that it can only yield one of the listed options: 7 becomes 2 and
  // -1 becomes 0.
  const auto state =
      static_cast<SimulationState>(std::clamp<int32_t>(source->GetInt(sim_state_index), 0, 2));
  const bool is_static = source->GetBool(static_index);
  const Vector3* center = source->GetVector3(center_of_mass_index);
  // A missing centre counts as no offset. Only the dynamic bodies below receive it.
  const Vector3 offset = center != nullptr ? *center : Vector3{0, 0, 0};
  BulletComponent* body = nullptr;
  // Mesh geometry takes precedence: in this branch the listed definitions are not read, and their
  // masses do not count.
  if (source->GetBool(model_geometry_index)) {
    CollisionGeometry* geometry = MeshCollisionGeometryOf(entity);
    if (geometry == nullptr || geometry->GetGeometryCount() == 0) return nullptr;
    // Choose between the geometry's own layers and the configured ones. All ones gives keep =
    // 0xFFFFFFFF and set = 0, so the geometry's layers stay; layers of 0x6 give keep = 0 and set =
    // 0x6, which replaces them.
    const uint32_t keep = layers == 0xFFFFFFFFu ? 0xFFFFFFFFu : 0;
    const uint32_t set = layers == 0xFFFFFFFFu ? 0 : layers;
    if (is_static) {
      body = CreateStaticBodyFromGeometry(entity, geometry, keep, set, state);
    } else {
      body = CreateDynamicBodyFromGeometry(entity, geometry, offset, source->GetFloat(mass_index),
                                           keep, set, state);
      if (body != nullptr) body->SetActive(source->GetInt(active_index));
    }
  } else {
    if (!IsSetInChain(*source, geometries_index)) return nullptr;
    std::vector<PhysicsGeomDesc> descs;
    // The call also fills `descs`, so it has to run before the emptiness test. A Mass of 1 with
    // definitions of 2 and 4 gives a body of 7.
    const float mass =
        source->GetFloat(mass_index) + AddGeometryDescriptors(*source, *entity, layers, descs);
    if (!descs.empty()) {
      const auto count = static_cast<int32_t>(descs.size());
      if (is_static) {
        // The layers are not passed here because they already went into the descriptors; the mass
        // is left out since a static body has no use for it.
        body = CreateStaticBody(entity, descs.data(), count, state);
      } else {
        body = CreateDynamicBody(entity, descs.data(), count, offset, mass, state);
        if (body != nullptr) body->SetActive(source->GetInt(active_index));
      }
      // A refused body took none of the shapes made for it.
      if (body == nullptr) {
        for (PhysicsGeomDesc& desc : descs) ReleaseDefinitionShape(desc.shape);
      }
    }
  }
  // Covers both a refused body and a list from which no definition gave a shape.
  if (body == nullptr) return nullptr;
  // Applied before the body enters the physics slot, so the entity receives it fully configured.
  ApplyBodyValues(*source, *body);
  entity->SetPhysics(body);
  return body;
}

// Accepts the visual component class and whatever derives from it. It is found by the hash of its
// name, so its header is not needed here.
bool PhysicsRigidBodyComponentClass::MatchesClass(const BaseClass* descriptor) const {
  return descriptor != nullptr && descriptor->IsA(ClassHash("VObjectComponentClass"));
}

GenericArray<uint64_t> PhysicsRigidBodyComponentClass::GetExclusiveClassKeys() const {
  GenericArray<uint64_t> keys;
  keys.Push(kClassHash);
  return keys;
}

PhysicsRagdollComponentClass::PhysicsRagdollComponentClass(const char* name, BaseClass* parent)
    : BodyPhysicsComponentClass(name, parent) {
  SetDescription("Physics ragdoll holder");
}

void PhysicsRagdollComponentClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  // Definition has no default text, and CreateComponent refuses a source that does not set it.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kResourceName,
       .name = "Definition",
       .editor_kind = "resourcePickerSimple",
       .range_text = "ragdoll",
       .description = "Ragdoll definition",
       .index = &definition_index},
      {.type = VariableType::kBoolean,
       .name = "EnabledOnStart",
       .default_text = "0",
       .editor_kind = "checkbox",
       .description = "Enabled right from start",
       .index = &enabled_on_start_index},
  };
  RegisterConfigVariables<BodyPhysicsComponentClass>(*this, registry, parent, kRows,
                                                     &FindObjectClass);
}

// All checks come before the ragdoll is allocated, so the early returns have nothing to free.
EntityComponent* PhysicsRagdollComponentClass::CreateComponent(
    BaseContainer* source, ManagedInstance* prefab_data,
    const EntityComponentCreateContext& context) {
  Entity* entity = context.entity;
  if (source == nullptr || entity == nullptr || !IsSetInChain(*source, definition_index)) {
    return nullptr;
  }
  // The pose source reads the bones of the entity's mesh, so an entity whose visual component is
  // not a mesh cannot have a ragdoll.
  if (ItemCast<MeshObjectComponent>(entity->GetVisualComponent()) == nullptr) return nullptr;
  const uint32_t layers = ReadLayerMask(*source, 0xFFFFFFFFu, layer_preset_index, layers_index);
  const ResourceName* name = source->GetResourceName(definition_index);
  RefPtr<BaseContainer> definition =
      name != nullptr ? BaseClass::GetContainerResource(*name) : nullptr;
  // A missing name, a resource that did not load and a container of another class all end here;
  // the last would otherwise be read with indices that do not belong to it.
  if (!definition || definition->GetClass() == nullptr ||
      !definition->GetClass()->IsA(RagdollDefClass::kClassHash)) {
    return nullptr;
  }
  // `definition` is moved into the ragdoll and is empty from here on.
  auto* ragdoll = new BulletRagdollComponent(entity, std::move(definition), layers);
  // The pose source, mass, damping and other settings are all in place before Enable is tried
  // below, so a ragdoll that starts at once starts with them.
  ragdoll->SetPoseSource(std::make_unique<AnimatedMeshPoseSource>(entity));
  ragdoll->SetMass(source->GetFloat(mass_index));
  ragdoll->SetSleepingThresholds(source->GetFloat(linear_sleeping_index),
                                 source->GetFloat(angular_sleeping_index));
  ragdoll->SetBodyDamping(source->GetFloat(linear_damping_index),
                          source->GetFloat(angular_damping_index));
  ragdoll->EnableGravity(source->GetBool(gravity_index));
  ragdoll->SetActive(source->GetInt(active_index));
  // A ragdoll that does not start (or cannot) waits in the component list for Enable.
  if (!source->GetBool(enabled_on_start_index) || !ragdoll->Enable()) {
    // When EnabledOnStart is off, the condition is already true and Enable is not called. After a
    // successful Enable this step is skipped.
    entity->AddComponent(ragdoll);
  }
  // Returned even when Enable failed, because the waiting ragdoll is still a valid component of
  // the entity.
  return ragdoll;
}

bool PhysicsRagdollComponentClass::MatchesClass(const BaseClass* descriptor) const {
  return descriptor != nullptr && descriptor->IsA(ClassHash("VObjectComponentClass"));
}

// The only key is this class's own hash, so it differs from the one that the rigid body class
// reports.
GenericArray<uint64_t> PhysicsRagdollComponentClass::GetExclusiveClassKeys() const {
  GenericArray<uint64_t> keys;
  keys.Push(kClassHash);
  return keys;
}

}  // namespace tsr
