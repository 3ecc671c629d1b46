#pragma once
// MeshObject: a visual object made of LODs of geometry, with an optional collision geometry
// and bounds over its vertices. Meshes built at run time (not loaded) carry the CUSTOM flag.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "system/math/math_types.h"
#include "visual/objects/mesh_collision_geometry.h"
#include "visual/objects/mesh_lod.h"
#include "visual/objects/vobject.h"

namespace tsr {

// Mesh flags.
inline constexpr uint32_t kMeshFlagCustom = 4;
// The vertices are rewritten after creation.
inline constexpr uint32_t kMeshFlagDynamicVertexes = 16;

class Skeleton;

class MeshObject : public VObject {
  TSR_TYPED_ITEM(MeshObject, VObject);

 public:
  // An empty mesh: no LODs, no collision geometry.
  MeshObject();
  ~MeshObject() override;

  // One LOD per entry of geom_counts with that many (empty) geometries, and the number of
  // material slots; the flags gain CUSTOM and the DYNAMIC_VERTEXES bit of `flags` (its other
  // bits are not taken). Replaces earlier LODs.
  void AllocateLODs(std::span<const uint32_t> geom_counts, uint32_t material_slot_count,
                    uint32_t flags);
  // Makes the storage of geometry i of the LOD from the i-th entry of each list, for the
  // geometries all three lists reach; every geometry gets the same UV range.
  void InitLODGeoms(uint32_t lod, std::span<const uint32_t> vertex_counts,
                    std::span<const uint32_t> index_counts,
                    std::span<const uint32_t> material_slots, const MeshUVRange& uv_range);

  uint32_t GetLODCount() const { return static_cast<uint32_t>(lods_.size()); }
  // Null past the end.
  MeshLOD* GetLOD(uint32_t index);
  uint32_t GetFlags() const { return flags_; }
  uint32_t GetMaterialSlotCount() const { return material_slot_count_; }

  // Null when the mesh has none.
  // Shared with the bodies built from it.
  MeshCollisionGeometry* GetCollisionGeometry() const { return collision_.Get(); }
  void SetCollisionGeometry(RefPtr<MeshCollisionGeometry> collision);

  // The bones children may be attached to by name; null when the mesh has none. Whoever reads
  // the mesh's bones sets it.
  const Skeleton* GetSkeleton() const { return skeleton_.get(); }
  void SetSkeleton(std::unique_ptr<Skeleton> skeleton);
  // The name hash of the skeleton's first bone called `name`; false without such a bone or
  // without a skeleton.
  bool FindBonePivot(const char* name, uint32_t& pivot) const override;

  // Sets the bounds to the box around every vertex of every LOD; the zero box without
  // vertices.
  void RecomputeBounds();

  // True when LOD 0 has triangles to trace against.
  bool CanTrace() const override;
  // The line from `start` to `end` (model space) against the triangles of LOD 0; true when it
  // meets one, with the nearest meeting in `result` (fraction along the line first). Triangles
  // naming vertices the geometry does not have are skipped. `entity` is the one showing the
  // mesh, or null; the mesh itself does not need it.
  bool TraceLine(const Entity* entity, const Vector3& start, const Vector3& end,
                 TraceLineResult& result) const override;

  // The names of the morph targets, in target order; empty without morph targets.
  const std::vector<std::string>& GetMorphTargetNames() const { return morph_target_names_; }
  void SetMorphTargetNames(std::vector<std::string> names) {
    morph_target_names_ = std::move(names);
  }

  // Entry 0 for a mesh that was not loaded: one slot per material name, bound.
  void MakeDefaultComponentData() override;
  // A MeshObjectComponentData, which also keeps the mesh flags of the component's properties.
  RefPtr<VObjectComponentData> CreateComponentData(
      std::span<const ResourceName> overrides) override;
  // A mesh component (CreateMeshComponent): animated when the mesh has bones or morph targets;
  // null when this mesh is not counted yet (the component's hold would otherwise be the only
  // one, and its release would delete a mesh someone else owns).
  std::unique_ptr<VObjectComponent> CreateEntityComponent(Entity* entity,
                                                          RefPtr<VObjectComponentData> data,
                                                          uint32_t extra) override;

 private:
  std::vector<MeshLOD> lods_;
  RefPtr<MeshCollisionGeometry> collision_;
  std::unique_ptr<Skeleton> skeleton_;
  uint32_t flags_ = 0;
  uint32_t material_slot_count_ = 0;
  std::vector<std::string> morph_target_names_;
};

}  // namespace tsr
