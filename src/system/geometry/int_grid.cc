#include "system/geometry/int_grid.h"

#include <limits>

#include "system/memory/memory.h"

namespace tsr {

IntGrid::~IntGrid() {
  MemFree(values);
}

void IntGrid::Resize(uint32_t new_width, uint32_t new_height) {
  if (new_width == width && new_height == height) return;
  MemFree(values);
  values = nullptr;
  width = new_width;
  height = new_height;
  const uint64_t count = uint64_t{width} * height;
  if (count == 0) return;
  // A byte size that does not fit asks for everything, which the heap
  // refuses, rather than wrapping to a block smaller than the grid.
  constexpr uint64_t kMaxCount = std::numeric_limits<uint64_t>::max() / sizeof(int32_t);
  const uint64_t size =
      count > kMaxCount ? std::numeric_limits<uint64_t>::max() : count * sizeof(int32_t);
  values = static_cast<int32_t*>(MemAlloc(size));
}

}  // namespace tsr
