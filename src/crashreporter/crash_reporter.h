#pragma once

namespace tsr {

// The whole run of the crash reporter; returns the process exit code.
int WinMain();

}  // namespace tsr
