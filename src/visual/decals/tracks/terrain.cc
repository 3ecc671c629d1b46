/*
 * Tells which height field cells decals may cover and where samples stand; the field is read at
 * each call, but its origin height is copied once, at construction.
 */
#include "visual/decals/tracks/terrain.h"

#include <algorithm>
#include <cstdint>

#include "visual/decals/decal_list.h"

namespace tsr {

Terrain::Terrain(const TerrainHeightField& field, Entity* entity)
    : field_(&field),
      height_offset_(field.origin.y),
      range_{0, INT32_MAX, 0, INT32_MAX},
      entity_(entity) {}

// Defined here because deleting `decals_` needs the complete DecalList type.
Terrain::~Terrain() = default;

TerrainCellRange Terrain::GetCellRange() const {
  // A cell needs two samples each way; this also keeps the unsigned `width - 1` from wrapping at
  // 0.
  if (!field_->HasHeights() || field_->width < 2 || field_->height < 2) return {};
  // Cell (x, z) reads samples up to (x + 1, z + 1).
  const auto cells_x = static_cast<int32_t>(std::min<uint32_t>(field_->width - 1, INT32_MAX));
  const auto cells_z = static_cast<int32_t>(std::min<uint32_t>(field_->height - 1, INT32_MAX));
  return {std::max(range_.min_x, 0), std::min(range_.max_x, cells_x), std::max(range_.min_z, 0),
          std::min(range_.max_z, cells_z)};
}

Vector3 Terrain::SamplePosition(uint32_t c, uint32_t r) const {
  // Stored 9 with scale 0.5 and offset 2 gives height 7.
  const float stored = static_cast<float>(field_->HeightAt(c, r));
  return {static_cast<float>(c) * field_->cell_size,
          (stored + 1.0f) * field_->height_scale + height_offset_,
          static_cast<float>(r) * field_->cell_size};
}

}  // namespace tsr
