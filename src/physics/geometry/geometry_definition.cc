/*
 * Turns a definition into a shape by testing its class against each kind in turn, then joins
 * shape, placement, surface and layers into a descriptor. The primitive kinds get a new shape from
 * the settings, which the caller must hand on or release; the model kind borrows a collider that
 * stays with its geometry. ReleaseDefinitionShape tells the two apart by the shape's name.
 */
#include "physics/geometry/geometry_definition.h"

#include <numbers>

#include "physics/geometry/collision_geometry.h"
#include "physics/geometry/physics_geometry_classes.h"
#include "physics/query/shape_tag.h"
#include "physics/settings/physics_settings.h"
#include "reflection/containers/base_container.h"

namespace tsr {
namespace {

constexpr float kDegreesToRadians = std::numbers::pi_v<float> / 180.0f;

Vector3 VectorOf(const BaseContainer& c, uint32_t index) {
  const Vector3* value = c.GetVector3(index);
  return value != nullptr ? *value : Vector3{0.0f, 0.0f, 0.0f};
}

template <class Kind>
bool Is(const BaseContainer& c) {
  return c.GetClass() != nullptr && c.GetClass()->IsA(Kind::kClassHash);
}

}  // namespace

btCollisionShape* ShapeFromDefinition(const BaseContainer& d, const PhysicsSettings& settings,
                                      const CollisionGeometry* model_geometry) {
  if (Is<PhysicsBoxGeometryClass>(d)) {
    return settings.CreateBoxShape(VectorOf(d, PhysicsBoxGeometryClass::extents_index));
  }
  if (Is<PhysicsSphereGeometryClass>(d)) {
    return settings.CreateSphereShape(d.GetFloat(PhysicsSphereGeometryClass::radius_index));
  }
  if (Is<PhysicsCylinderGeometryClass>(d)) {
    using K = PhysicsCylinderGeometryClass;
    return settings.CreateCylinderShape(d.GetFloat(K::radius_index), d.GetFloat(K::height_index));
  }
  if (Is<PhysicsCapsuleGeometryClass>(d)) {
    using K = PhysicsCapsuleGeometryClass;
    return settings.CreateCapsuleShape(d.GetFloat(K::radius_index), d.GetFloat(K::height_index));
  }
  if (Is<PhysicsConeGeometryClass>(d)) {
    using K = PhysicsConeGeometryClass;
    return settings.CreateConeShape(d.GetFloat(K::radius_index), d.GetFloat(K::height_index));
  }
  // Only the collider's shape is taken: the entry's own transform, surface and mask are ignored,
  // and the definition's apply instead.
  if (Is<PhysicsModelGeometryClass>(d) && model_geometry != nullptr) {
    const int32_t entry =
        model_geometry->FindEntry(d.GetString(PhysicsModelGeometryClass::collider_index));
    return entry >= 0 ? model_geometry->GetEntry(static_cast<uint32_t>(entry)).shape : nullptr;
  }
  return nullptr;
}

Matrix34 PlacementOfDefinition(const BaseContainer& d) {
  const Vector3 angles = VectorOf(d, PhysicsGeometryClass::orientation_index);
  Matrix34 placement;
  // Orientation is stored in degrees, so 90 becomes about 1.5708; a missing vector counts as three
  // zero angles.
  placement.axes.FromAngles(angles.x * kDegreesToRadians, angles.y * kDegreesToRadians,
                            angles.z * kDegreesToRadians);
  placement.position = VectorOf(d, PhysicsGeometryClass::offset_index);
  return placement;
}

void ReleaseDefinitionShape(btCollisionShape* shape) {
  // CollisionGeometry sees to it that each shape it takes has a name, even an empty one, so a
  // non-null name marks a shape the model still owns.
  if (shape == nullptr || ShapeName(shape) != nullptr) return;
  if (const PhysicsSettings* settings = GetPhysicsSettings()) {
    // Unregistering comes before deletion so that the settings don't keep a pointer to freed
    // memory.
    const_cast<PhysicsSettings*>(settings)->UnregisterShape(shape);
  }
  DeleteShape(shape);
}

bool DescriptorFromDefinition(const BaseContainer& d, const PhysicsSettings& settings,
                              const CollisionGeometry* model_geometry, uint32_t default_mask,
                              PhysicsGeomDesc& out, bool* surface_missing) {
  if (!Is<PhysicsGeometryClass>(d)) return false;
  btCollisionShape* shape = ShapeFromDefinition(d, settings, model_geometry);
  // This is the last failing exit: past it the descriptor gets filled, so a new shape can't be
  // lost on an early return.
  if (shape == nullptr) return false;
  RefPtr<SurfaceProperties> surface;
  if (const ResourceName* name =
          d.GetResourceName(PhysicsGeometryClass::surface_properties_index)) {
    surface = LoadSurfacePropertiesResource(*name);
    // The flag is set here but never cleared, so callers start it at false and can gather it over
    // several definitions.
    if (!surface && surface_missing != nullptr) *surface_missing = true;
  }
  if (!surface) surface = PhysicsSettings::GetDefaultSurfaceProperties();
  const uint32_t mask = ReadLayerMask(d, default_mask, PhysicsGeometryClass::layer_preset_index,
                                      PhysicsGeometryClass::layers_index);
  out.Set(shape, PlacementOfDefinition(d), -1, surface, mask, 0.0f);
  return true;
}

}  // namespace tsr
