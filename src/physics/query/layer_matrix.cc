/*
 * Answers whether two layer masks meet by walking bits over matrix rows.
 */
#include "physics/query/layer_matrix.h"

#include <algorithm>
#include <bit>

namespace tsr {

bool LayersInteract(const LayerMatrix& matrix, uint32_t mask, uint32_t query_layers,
                    uint32_t include) {
  if (include != 0) return (mask & include) != 0;
  // Ordering the masks by value keeps the answer independent of argument order, even with an
  // asymmetric matrix.
  const uint32_t high = std::max(mask, query_layers);
  uint32_t low = std::min(mask, query_layers);
  if (high == 0) return false;
  while (low != 0) {
    const int layer = std::countr_zero(low);
    if ((matrix[layer] & high) != 0) return true;
    low &= low - 1;
  }
  return false;
}

}  // namespace tsr
