#pragma once
// File extensions of the animation resource kinds.

#include <cstdint>

namespace tsr {

// The extension (without the dot) of animation resource kind 1 ("aw") to 12 ("apr"); null for
// kind 0, which has none, and for kinds outside the table.
const char* GetNameTableEntry(int32_t kind);

}  // namespace tsr
