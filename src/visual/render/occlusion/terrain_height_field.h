#pragma once
// TerrainHeightField: the terrain's height samples as the renderer and occlusion read them. A
// texel (x, z) stands at origin + (x × cell size, height × height scale, z × cell size).

#include <cstdint>

#include "system/containers/generic_array.h"
#include "system/math/math_types.h"

namespace tsr {

struct TerrainHeightField {
  // One sample per texel, rows of `width` texels along x, `height` rows along z.
  GenericArray<uint16_t> heights;
  uint32_t width = 0;
  uint32_t height = 0;
  float cell_size = 1.0f;
  float inv_cell_size = 1.0f;
  float height_scale = 1.0f;
  Vector3 origin{0.0f, 0.0f, 0.0f};

  // Whether there are samples for every texel: a field without them is not drawn.
  bool HasHeights() const {
    return width != 0 && height != 0 && uint64_t{heights.Count()} >= uint64_t{width} * height;
  }
  uint16_t HeightAt(uint32_t x, uint32_t z) const { return heights[z * width + x]; }
  // The world y of texel (x, z).
  float WorldHeightAt(uint32_t x, uint32_t z) const {
    return static_cast<float>(HeightAt(x, z)) * height_scale + origin.y;
  }
  // Sets the size and cell size and fills every sample with `sample`.
  void Reset(uint32_t new_width, uint32_t new_height, float new_cell_size, uint16_t sample);
};

}  // namespace tsr
