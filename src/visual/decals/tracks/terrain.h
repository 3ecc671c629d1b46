#pragma once
// Terrain: the terrain as decals lie on it, read from the height field the renderer draws (the
// heights are not copied). In the terrain entity's local space sample (c, r) stands at
//
//   (c × cell size, (stored height + 1) × height scale + height offset, r × cell size),
//
// one height step above the drawn surface, so that what lies on it is not hidden by it.
//
//   visuals.height_field = std::make_unique<TerrainHeightField>(...);
//   visuals.AttachTerrain(terrain_entity);
//   const Terrain* terrain = visuals.terrain.get();

#include <cstdint>
#include <memory>

#include "system/math/math_types.h"
#include "visual/render/occlusion/terrain_height_field.h"

namespace tsr {

struct DecalList;
class Entity;

// Cells [min_x, max_x) × [min_z, max_z); empty when a maximum is not above its minimum.
struct TerrainCellRange {
  int32_t min_x = 0;
  int32_t max_x = 0;
  int32_t min_z = 0;
  int32_t max_z = 0;

  bool IsEmpty() const { return max_x <= min_x || max_z <= min_z; }
};

class Terrain {
 public:
  // `field` must outlive the terrain (the world's visual record owns both). The cell range
  // starts as every cell of the field.
  Terrain(const TerrainHeightField& field, Entity* entity);
  ~Terrain();
  Terrain(const Terrain&) = delete;
  Terrain& operator=(const Terrain&) = delete;

  float CellSize() const { return field_->cell_size; }
  float InvCellSize() const { return field_->inv_cell_size; }
  // Samples from one row to the next.
  uint32_t RowPitch() const { return field_->width; }
  float HeightScale() const { return field_->height_scale; }
  float HeightOffset() const { return height_offset_; }
  void SetHeightOffset(float offset) { height_offset_ = offset; }
  const TerrainHeightField& HeightField() const { return *field_; }

  // The cells decals may cover: the range set, limited to the cells whose four samples the field
  // holds now (a field resized or emptied after SetCellRange never lets a reader past it).
  TerrainCellRange GetCellRange() const;
  void SetCellRange(const TerrainCellRange& range) { range_ = range; }
  // Sample (c, r) in the terrain's local space; c and r inside the samples of a cell of
  // GetCellRange().
  Vector3 SamplePosition(uint32_t c, uint32_t r) const;

  // The decals lying on the terrain; made by the first decal attached.
  std::unique_ptr<DecalList>& DecalListSlot() { return decals_; }
  DecalList* GetDecalList() const { return decals_.get(); }

  Entity* GetEntity() const { return entity_; }

 private:
  const TerrainHeightField* field_;
  float height_offset_;
  TerrainCellRange range_;
  std::unique_ptr<DecalList> decals_;
  // Not counted: the world holds the terrain entity longer than its visual record.
  Entity* entity_;
};

}  // namespace tsr
