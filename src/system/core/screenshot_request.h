#pragma once
// A screenshot on its way through the engine's frames.

#include <cstdint>

#include "system/core/display_mode.h"
#include "system/strings/dyn_string.h"

namespace tsr {

// One screenshot on its way: prepared, then counted down once per frame by its
// owner until the capture call.
struct ScreenshotRequest {
  // Countdown calls left: 2 for an ordinary capture, 60 for a super-sampled one; 0 when done.
  uint32_t countdown = 0;
  // The mode to restore after a super-sampled capture; width 0 when there is none.
  DisplayMode savedMode;
  DynStringBase path;
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace tsr
