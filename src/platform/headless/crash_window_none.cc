#include "platform/crash_window.h"

namespace tsr::platform {

// A build without a window system has no display to show the window on.
bool StartWindowSystem() {
  return false;
}

bool RunWindow(const WindowSetup& setup, const WindowProc& proc) {
  return false;
}

}  // namespace tsr::platform
