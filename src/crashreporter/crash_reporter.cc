#include "crashreporter/crash_reporter.h"

namespace tsr {

int WinMain() { return 1; }

}  // namespace tsr
