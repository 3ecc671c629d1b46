#pragma once
// CollisionGeometry: a model's shared collision geometry: named geometries, each a shape with
// its placement, surface, layer mask and bone, and a prebuilt compound of all of them that
// bodies share until they need shapes of their own. Built from entries in memory (the model
// loader fills them from the model's collision data).
//
//   RefPtr<CollisionGeometry> geometry = CollisionGeometry::Create(std::move(entries));
//   body->UpdateGeometries(~0u, 0);  // the body takes the prebuilt shape

#include <cstdint>
#include <string>
#include <vector>

#include "physics/geometry/physics_geom_desc.h"
#include "physics/materials/surface_properties.h"
#include "system/core/ref_count.h"
#include "system/math/math_types.h"
#include "visual/model/mesh_collision_geometry.h"

class btCollisionShape;

namespace tsr {

struct CollisionGeometryEntry {
  std::string name;
  // 1 sphere, 2 box, 3 capsule, 4 cylinder, 5 convex, 6 triangles.
  int32_t kind = 0;
  int32_t bone = -1;
  Matrix34 transform;
  RefPtr<SurfaceProperties> surface;
  uint32_t layer_mask = 0xFFFFFFFFu;
  // Owned by the geometry.
  btCollisionShape* shape = nullptr;
};

class CollisionGeometry : public MeshCollisionGeometry {
  TSR_TYPED_ITEM(CollisionGeometry, MeshCollisionGeometry);

 public:
  // The masks of the entries are the geometry's until ApplyLayerMask gives it layers of its own.
  static RefPtr<CollisionGeometry> Create(std::vector<CollisionGeometryEntry> entries);
  ~CollisionGeometry() override;

  uint32_t GetGeomCount() const override { return static_cast<uint32_t>(entries_.size()); }
  uint32_t GetLayerMask(uint32_t i) const override;

  uint32_t GetGeometryCount() const { return GetGeomCount(); }
  // Entry i; i must be below the count.
  const CollisionGeometryEntry& GetEntry(uint32_t i) const { return entries_[i]; }
  int32_t FindEntry(const char* name) const;
  // One descriptor per geometry, its mask (entry mask & keep) | set, its surface referenced.
  uint32_t FillDescriptors(std::vector<PhysicsGeomDesc>& out, uint32_t keep, uint32_t set) const;
  // A geometry for the residual matrix of a body's placement (see BulletComponent::SetTransform):
  // itself when the matrix is the identity; null when no variant can be made. Each entry's
  // placement is carried through the matrix; a stretch becomes a uniform scale of its shape (the
  // library scales no shape unevenly). Variants are kept while bodies hold them, one per matrix.
  RefPtr<CollisionGeometry> GetVariant(const Matrix33& residual);
  static constexpr size_t kMaxVariants = 8;

  // The compound of every geometry (child i is entry i), or null when there are none.
  btCollisionShape* GetPrebuiltShape() const { return prebuilt_; }
  // The prebuilt shape at a body scale for the library's collision passes, made once per scale
  // and shared by the bodies of that scale; null when none is needed or the cache is full.
  btCollisionShape* GetScaledPrebuiltShape(float scale);
  static constexpr size_t kMaxScaledShapes = 8;
  uint32_t GetOwnMask() const { return own_masks_[0]; }
  // The layer update of a shared geometry: true when it already has, or has just been given,
  // the asked layers; false asks the caller to build shapes of its own.
  bool ApplyLayerMask(uint32_t keep, uint32_t set);

 private:
  explicit CollisionGeometry(std::vector<CollisionGeometryEntry> entries);

  std::vector<CollisionGeometryEntry> entries_;
  btCollisionShape* prebuilt_ = nullptr;
  struct ScaledShape {
    float scale;
    btCollisionShape* shape;
  };
  std::vector<ScaledShape> scaled_;
  // A variant holds its source, whose shapes it may share; the source lists its living variants.
  RefPtr<CollisionGeometry> source_;
  Matrix33 residual_;
  std::vector<CollisionGeometry*> variants_;
  // Written together; all ones until the geometry is given layers.
  uint32_t own_masks_[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
};

}  // namespace tsr
