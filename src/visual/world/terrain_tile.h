#pragma once
// TerrainTile: one tile of the terrain renderer. Its texels are grouped into cells of 32 × 32
// texels, and each cell keeps one value (the lowest height the cell is drawn at; water lowers
// it).

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/math/math_types.h"

namespace tsr {

struct TerrainTile {
  static constexpr uint32_t kCellShift = 5;
  static constexpr uint32_t kCellTexels = 1u << kCellShift;

  Vector3 origin{0.0f, 0.0f, 0.0f};
  // Texels per world unit.
  float inv_cell_size = 1.0f;
  uint32_t texel_width = 0;
  uint32_t texel_height = 0;
  // The texels in use: [active_min_x, active_max_x] × [active_min_z, active_max_z].
  float active_min_x = 0.0f;
  float active_max_x = 0.0f;
  float active_min_z = 0.0f;
  float active_max_z = 0.0f;
  // Rows of `cell_row_stride` cells.
  GenericArray<float> cells;
  uint32_t cell_row_stride = 0;

  uint32_t CellRows() const { return cell_row_stride == 0 ? 0 : cells.Count() / cell_row_stride; }
  float& Cell(uint32_t row, uint32_t column) { return cells[row * cell_row_stride + column]; }
  // Sizes the tile to `width` × `height` texels, all active, every cell holding `value`.
  void Reset(uint32_t width, uint32_t height, float value);
};

// Lowers to `value` every cell of `tile` that the x-z rectangle of `bounds` reaches within the
// active region. Answers the last texel x reached (the tile's last texel, or 0, when the
// rectangle misses the tile).
float ClampWaterCells(TerrainTile& tile, const Aabb& bounds, float value);

}  // namespace tsr
