/*
 * Keeps the reporter profile's host startup alive while WinMain runs.
 */
#include "crashreporter/crash_reporter.h"
#include "host/startup/host_startup.h"

int main(int argc, char** argv) {
  const tsr::HostStartup startup(tsr::HostProfile::kReporter, argc, argv);
  return tsr::WinMain();
}
