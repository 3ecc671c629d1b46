#pragma once
// The model viewer's decal scene: projectors placed on a cube and on the bent skinned arm, and a
// finished S-shaped track on a terrain patch, drawn through the real path.

#include <cstdint>

namespace tsr {

// Draws the decal scene with `count` projectors into a PNG at `out`; 0 on success, else 1 with a
// message on stderr.
int RenderDecalScene(const char* out, uint32_t count);

}  // namespace tsr
