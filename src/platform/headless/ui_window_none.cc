// A build without a window system has no picture window.

#include "platform/ui_window.h"

namespace tsr::platform {

bool RunUiWindow(const UiWindowSetup&, UiWindowClient&) {
  return false;
}

}  // namespace tsr::platform
