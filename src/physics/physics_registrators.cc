// The static registrators of the physics classes, all in this one file so that they are
// constructed in one fixed sequence: among registrators of equal order the list keeps the last
// constructed first, and the constructors of different files run in no fixed order.
#include "physics/physics_registrators.h"

#include "physics/components/physics_component_classes.h"
#include "physics/geometry/physics_geometry_classes.h"
#include "physics/materials/physics_material.h"
#include "physics/materials/surface_properties.h"
#include "physics/ragdoll/ragdoll_definition_classes.h"
#include "physics/settings/physics_settings_classes.h"
#include "reflection/classes/named_class_registrator.h"

namespace tsr {
namespace {

// The settings group is the one the engine configuration classes share.
constexpr const char* kSettingsGroup = "GameProject";
constexpr const char* kPhysicsGroup = "PhysicsModule";
// The entity component classes' group.
constexpr const char* kComponentGroup = "EntityModule";

TSR_NAMED_CLASS_REGISTRATOR(PhysicsSettingsClass, kSettingsGroup);
TSR_NAMED_CLASS_REGISTRATOR(PhysicsInteractionDefClass, kSettingsGroup);
TSR_NAMED_CLASS_REGISTRATOR(PhysicsLayerPresetClass, kSettingsGroup);
TSR_NAMED_CLASS_REGISTRATOR(PhysicsResponseActorClass, kSettingsGroup);
TSR_NAMED_CLASS_REGISTRATOR(PhysicsInteractionMatrixRowClass, kSettingsGroup);
TSR_NAMED_CLASS_REGISTRATOR(PhysicsInteractionResponseMatrixRowClass, kSettingsGroup);
TSR_NAMED_CLASS_REGISTRATOR(ParticleCollisionPresetClass, kSettingsGroup);
TSR_NAMED_CLASS_REGISTRATOR(GeometryParamClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsMaterialClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(SurfacePropertiesClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsGeometryClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsModelGeometryClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsBoxGeometryClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsSphereGeometryClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsCylinderGeometryClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsCapsuleGeometryClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(PhysicsConeGeometryClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(RagdollBoneClass, kPhysicsGroup);
TSR_CLASS_REGISTRATOR(RagdollDefClass, kPhysicsGroup);

// Component classes register by a name of their own, at fixed orders.
template <class Descriptor, uint32_t kOrder>
class ComponentClassRegistrator final : public NamedDescriptorRegistrator<Descriptor, kOrder> {
 public:
  ComponentClassRegistrator()
      : NamedDescriptorRegistrator<Descriptor, kOrder>(ClassHash(kComponentGroup)) {}
};
ComponentClassRegistrator<BodyPhysicsComponentClass, 4> g_body_physics_component_class;
ComponentClassRegistrator<PhysicsRigidBodyComponentClass, 5> g_rigid_body_component_class;
ComponentClassRegistrator<PhysicsRagdollComponentClass, 5> g_ragdoll_component_class;

}  // namespace

void LinkPhysicsClasses() {}

}  // namespace tsr
