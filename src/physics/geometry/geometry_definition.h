#pragma once
// Turning one geometry definition ("PhysicsGeometry" of a kind) into a shape and a descriptor:
// the kind's shape from the settings (or the model's collider of that name), placed by its
// Orientation (degrees) and Offset, with its layers, surface and mass.

#include <cstdint>

#include "physics/geometry/physics_geom_desc.h"
#include "system/math/math_types.h"

class btCollisionShape;

namespace tsr {

class BaseContainer;
class CollisionGeometry;
class PhysicsSettings;

// The definition's shape, new from the settings (the caller owns it) or the model's collider
// (shared); null for a plain "PhysicsGeometry", an unknown collider or no collision geometry.
btCollisionShape* ShapeFromDefinition(const BaseContainer& definition,
                                      const PhysicsSettings& settings,
                                      const CollisionGeometry* model_geometry);
Matrix34 PlacementOfDefinition(const BaseContainer& definition);
// False (and `out` untouched) when the definition yields no shape. A surface that is named
// but does not load gives the default one, and `surface_missing` (when given) is set.
bool DescriptorFromDefinition(const BaseContainer& definition, const PhysicsSettings& settings,
                              const CollisionGeometry* model_geometry, uint32_t default_mask,
                              PhysicsGeomDesc& out, bool* surface_missing = nullptr);
// Deletes a shape made for a definition that no body took; a model's named collider stays with
// the model.
void ReleaseDefinitionShape(btCollisionShape* shape);

}  // namespace tsr
