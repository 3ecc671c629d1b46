/*
 * Builds a mesh's LODs from lists of counts and measures the box around their vertices.
 * AllocateLODs comes first, then InitLODGeoms for each LOD, then the vertices are written through
 * GetLOD. RecomputeBounds must be called after that, since nothing here refreshes the bounds by
 * itself.
 */
#include "visual/objects/mesh_object.h"

#include <algorithm>
#include <utility>

namespace tsr {

MeshObject::MeshObject() = default;
MeshObject::~MeshObject() = default;

void MeshObject::AllocateLODs(std::span<const uint32_t> geom_counts, uint32_t material_slot_count,
                              uint32_t flags) {
  // Pointers obtained from GetLOD before this are no longer valid.
  lods_.clear();
  lods_.reserve(geom_counts.size());
  for (uint32_t count : geom_counts) lods_.emplace_back(count);
  material_slot_count_ = material_slot_count;
  // Bits are only added: passing 3 adds just 4, and a dynamic bit from an earlier call stays.
  flags_ |= kMeshFlagCustom | (flags & kMeshFlagDynamicVertexes);
}

void MeshObject::InitLODGeoms(uint32_t lod, std::span<const uint32_t> vertex_counts,
                              std::span<const uint32_t> index_counts,
                              std::span<const uint32_t> material_slots,
                              const MeshUVRange& uv_range) {
  MeshLOD* target = GetLOD(lod);
  if (target == nullptr) return;
  // The shortest list decides: lengths 3, 2 and 3 for 4 geometries set up the first 2.
  const size_t count = std::min({vertex_counts.size(), index_counts.size(), material_slots.size(),
                                 size_t{target->GetGeomCount()}});
  for (uint32_t i = 0; i < count; ++i) {
    target->InitGeom(i, vertex_counts[i], index_counts[i], material_slots[i], uv_range);
  }
}

MeshLOD* MeshObject::GetLOD(uint32_t index) {
  return index < lods_.size() ? &lods_[index] : nullptr;
}

void MeshObject::SetCollisionGeometry(std::unique_ptr<MeshCollisionGeometry> collision) {
  collision_ = std::move(collision);
}

void MeshObject::RecomputeBounds() {
  bool any = false;
  Aabb box{{0, 0, 0}, {0, 0, 0}};
  for (const MeshLOD& lod : lods_) {
    for (uint32_t g = 0; g < lod.GetGeomCount(); ++g) {
      for (const MeshPosition& p : lod.GetGeom(g).positions) {
        // Starts from a real vertex, or the origin would be included: x values 5 and 7 must give
        // 5..7, not 0..7.
        if (!any) {
          box = {{p.x, p.y, p.z}, {p.x, p.y, p.z}};
          any = true;
          continue;
        }
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
      }
    }
  }
  bounds_ = box;
}

}  // namespace tsr
