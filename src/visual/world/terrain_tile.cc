/*
 * Lays out a tile's grid of cells and lowers those that water covers. Reset sizes the grid first;
 * ClampWaterCells then converts world bounds to texels, limits them to the active region and turns
 * both ends into inclusive cell ranges. It only ever lowers a cell, so overlapping bodies may come
 * in any order.
 */
#include "visual/world/terrain_tile.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers/saturating_cast.h"

namespace tsr {

void TerrainTile::Reset(uint32_t width, uint32_t height, float value) {
  texel_width = width;
  texel_height = height;
  active_min_x = 0.0f;
  active_min_z = 0.0f;
  active_max_x = static_cast<float>(width);
  active_max_z = static_cast<float>(height);
  // Rounds up, so 100 texels get 4 cells, the last partly used.
  cell_row_stride = (width + kCellTexels - 1) >> kCellShift;
  const uint32_t rows = (height + kCellTexels - 1) >> kCellShift;
  cells.Clear();
  cells.Reserve(cell_row_stride * rows);
  for (uint32_t i = 0; i < cell_row_stride * rows; ++i) cells.Push(value);
}

namespace {

// The cell index of texel coordinate `texel`, limited to [0, count − 1].
uint32_t CellIndex(float texel, uint32_t count) {
  const float cell = std::floor(texel) / static_cast<float>(TerrainTile::kCellTexels);
  // Written negated so that NaN also gives cell 0.
  if (!(cell > 0.0f)) return 0;
  const auto last = static_cast<float>(count - 1);
  return cell >= last ? count - 1 : SaturatingCast<uint32_t>(cell);
}

}  // namespace

// With origin 0 and scale 2, x bounds of 10 to 40 become texels 20 to 80, which is columns 0 to 2
// in a fully active tile 128 wide.
float ClampWaterCells(TerrainTile& tile, const Aabb& bounds, float value) {
  const float scale = tile.inv_cell_size;
  const auto last_x = static_cast<float>(tile.texel_width) - 1.0f;
  const auto last_z = static_cast<float>(tile.texel_height) - 1.0f;
  const float x0 = (bounds.min.x - tile.origin.x) * scale;
  if (x0 >= last_x) return last_x;
  const float z0 = (bounds.min.z - tile.origin.z) * scale;
  if (z0 >= last_z) return last_z;
  const float x1 = (bounds.max.x - tile.origin.x) * scale;
  const float z1 = (bounds.max.z - tile.origin.z) * scale;
  if (x1 <= 0.0f || z1 <= 0.0f) return 0.0f;
  // Staying just under the active end matters at a cell border: 64 would select cell 2, 63.99
  // selects cell 1.
  const float x_end = std::min(tile.active_max_x - 0.01f, x1);
  const float z_end = std::min(tile.active_max_z - 0.01f, z1);
  const uint32_t rows = tile.CellRows();
  const uint32_t columns = tile.cell_row_stride;
  // CellIndex subtracts 1 from the count, so an empty grid must leave here.
  if (rows == 0 || columns == 0 || std::isnan(x0 + z0 + x_end + z_end)) return x_end;
  const uint32_t row_end = CellIndex(z_end, rows);
  const uint32_t column_end = CellIndex(x_end, columns);
  for (uint32_t row = CellIndex(std::max(tile.active_min_z, z0), rows); row <= row_end; ++row) {
    for (uint32_t column = CellIndex(std::max(tile.active_min_x, x0), columns);
         column <= column_end; ++column) {
      float& cell = tile.Cell(row, column);
      cell = std::min(cell, value);
    }
  }
  return x_end;
}

}  // namespace tsr
