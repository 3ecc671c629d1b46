#pragma once
// A resizable grid of integers on the engine heap.

#include <cstdint>

#include "system/core/disable_copy.h"

namespace tsr {

struct IntGrid : private CDisableCopyMove {
  IntGrid() = default;
  ~IntGrid();

  // A new size frees the values and allocates width * height new ones, which
  // are not cleared; the same size keeps them.
  void Resize(uint32_t new_width, uint32_t new_height);

  uint32_t width = 0;
  uint32_t height = 0;
  int32_t* values = nullptr;  // null when width * height is 0
};

}  // namespace tsr
