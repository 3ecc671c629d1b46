/*
 * Fills in the description of one body geometry, either with defaults or in one call that
 * overwrites each field. Set and Assign differ only in how they obtain the surface reference.
 */
#include "physics/geometry/physics_geom_desc.h"

#include <utility>

#include "physics/settings/physics_settings.h"

namespace tsr {

PhysicsGeomDesc::PhysicsGeomDesc() {
  transform.SetIdentity();
  // With no settings there is no default surface to ask for, so the surface stays empty.
  if (GetPhysicsSettings() != nullptr) surface = PhysicsSettings::GetDefaultSurfaceProperties();
}

void PhysicsGeomDesc::Set(btCollisionShape* new_shape, const Matrix34& new_transform,
                          int32_t new_index, RefPtr<SurfaceProperties>& new_surface,
                          uint32_t new_mask, float new_parameter) {
  shape = new_shape;
  transform = new_transform;
  index = new_index;
  surface = std::move(new_surface);
  layer_mask = new_mask;
  parameter = new_parameter;
  // An index written by an earlier shape build would be stale for the new shape.
  child_index = -1;
}

void PhysicsGeomDesc::Assign(btCollisionShape* new_shape, const Matrix34& new_transform,
                             int32_t new_index, SurfaceProperties* new_surface, uint32_t new_mask,
                             float new_parameter) {
  shape = new_shape;
  transform = new_transform;
  index = new_index;
  if (surface.Get() != new_surface) surface = RefPtr<SurfaceProperties>(new_surface);
  layer_mask = new_mask;
  parameter = new_parameter;
  child_index = -1;
}

}  // namespace tsr
