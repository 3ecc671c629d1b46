#pragma once
// Bounds checks over arrays of 16-bit indices read from model files: one branch-free pass that
// the loader runs on each piece of an index list while it is still in cache.

#include <cstddef>
#include <cstdint>

namespace tsr {

// Whether every one of the `count` indices is below `limit` (true for none).
bool AllIndicesBelow(const uint16_t* indices, size_t count, uint32_t limit);

}  // namespace tsr
