#pragma once
// PhysicsGeomDesc: one geometry of a body as its creator describes it: the shape (not owned),
// its placement in the body, the creator's index, its surface (counted), its interaction
// layers, and the child index the shape build writes back (-1: the body's only shape).

#include <cstdint>

#include "physics/materials/surface_properties.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"

class btCollisionShape;

namespace tsr {

struct PhysicsGeomDesc {
  // The settings' default surface, every layer.
  PhysicsGeomDesc();
  PhysicsGeomDesc(const PhysicsGeomDesc& other) = default;
  PhysicsGeomDesc& operator=(const PhysicsGeomDesc& other) = default;

  // Takes over the caller's surface reference (its holder is left empty).
  void Set(btCollisionShape* shape, const Matrix34& transform, int32_t index,
           RefPtr<SurfaceProperties>& surface, uint32_t layer_mask, float parameter);
  // Takes a reference of its own to the surface, unless it already holds that one.
  void Assign(btCollisionShape* shape, const Matrix34& transform, int32_t index,
              SurfaceProperties* surface, uint32_t layer_mask, float parameter);
  void Release() { surface.Release(); }

  btCollisionShape* shape = nullptr;
  Matrix34 transform;
  int32_t index = -1;
  RefPtr<SurfaceProperties> surface;
  uint32_t layer_mask = 0xFFFFFFFFu;
  float parameter = 0.0f;
  int32_t child_index = -1;
};

}  // namespace tsr
