#pragma once
// Interaction layers: a mask has bit i for layer i; matrix entry i is the set of layers that
// layer i interacts with.

#include <array>
#include <cstdint>

namespace tsr {

using LayerMatrix = std::array<uint32_t, 32>;

// With an include mask, only a direct share with it counts. Otherwise the lower of the two
// masks is walked bit by bit, lowest first, against the higher one through the matrix.
bool LayersInteract(const LayerMatrix& matrix, uint32_t mask, uint32_t query_layers,
                    uint32_t include);

}  // namespace tsr
