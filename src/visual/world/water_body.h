#pragma once
// Water bodies: boxes whose top is a flat water surface, each tied to the entity whose mesh shows
// the water and to the material that draws it. A plane body also tests a point against the
// mesh's own bounds in the entity's frame.

#include <cstdint>

#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/world/spatial_item_2d.h"

namespace tsr {

class Entity;
class Material;
class MaterialClass;
class WeakPtrTracker;

// The renderer's water material class and the index of its parameter that names a water
// material's second material; the renderer sets them when it declares the class. Until then no
// material is a water material and no second material is loaded.
void SetWaterMaterialClass(const MaterialClass* water_class, uint32_t param_index);
const MaterialClass* GetWaterMaterialClass();
bool IsWaterMaterial(const Material& material);
uint32_t GetWaterMaterialParamIndex();

class WaterBodyBase : public SpatialItem2D {
 public:
  enum Kind : uint32_t { kPlane = 1, kGeometry = 2 };

  // Releases the second material's use, then both references.
  ~WaterBodyBase() override;

  // Whether `point` lies inside the box in x and z and `y` is below the surface.
  virtual bool ContainsPoint(const Vector3& point, float y) const;

  uint32_t GetKind() const { return kind_; }
  const Aabb& GetBounds() const { return bounds_; }
  Material* GetMaterial() const { return material_.Get(); }
  Material* GetMaterialInstance() const { return material_instance_.Get(); }
  // The entity that shows the body; null once it is gone (the body holds it weakly).
  Entity* GetEntity() const;
  const Vector3& GetSurfaceNormal() const { return surface_normal_; }
  float GetSurfaceHeight() const { return surface_height_; }

  // Stores the bounds and the material; the material's water parameter, when set, names the
  // second material, which the renderer loads.
  void SetWaterMaterial(const Aabb& bounds, RefPtr<Material> material);

 protected:
  WaterBodyBase(Kind kind, Entity* entity);

 private:
  Aabb bounds_{};
  RefPtr<Material> material_;
  RefPtr<Material> material_instance_;
  RefPtr<WeakPtrTracker> entity_;
  Vector3 surface_normal_{0.0f, 1.0f, 0.0f};
  float surface_height_ = 0.0f;
  Kind kind_;
};

class WaterBodyPlane final : public WaterBodyBase {
 public:
  explicit WaterBodyPlane(Entity* entity) : WaterBodyBase(kPlane, entity) {}
  bool ContainsPoint(const Vector3& point, float y) const override;
};

class WaterBodyGeometry final : public WaterBodyBase {
 public:
  explicit WaterBodyGeometry(Entity* entity) : WaterBodyBase(kGeometry, entity) {}
};

}  // namespace tsr
