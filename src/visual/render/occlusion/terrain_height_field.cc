/*
 * Rebuilds a height field as level ground of one sample value, leaving height_scale and origin as
 * they were.
 */
#include "visual/render/occlusion/terrain_height_field.h"

namespace tsr {

void TerrainHeightField::Reset(uint32_t new_width, uint32_t new_height, float new_cell_size,
                               uint16_t sample) {
  width = new_width;
  height = new_height;
  cell_size = new_cell_size;
  // Stored so lookups can multiply; the cell size must not be zero.
  inv_cell_size = 1.0f / new_cell_size;
  heights.Clear();
  heights.Reserve(new_width * new_height);
  for (uint32_t i = 0; i < new_width * new_height; ++i) heights.Push(sample);
}

}  // namespace tsr
