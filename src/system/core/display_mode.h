#pragma once
// The engine's output mode, as the renderer offers it and the engine applies it.

#include <cstdint>

namespace tsr {

// The engine's output mode. A width of 0 stands for no mode.
struct DisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refresh_rate = 0;
  uint32_t format = 0;
  // 1 for a super-sampled capture.
  uint32_t kind = 0;
  uint32_t flags = 0;
};

}  // namespace tsr
