/*
 * Hands over the command line before WinMain, whose result becomes the exit code.
 */
#include "crashreporter/crash_reporter.h"
#include "platform/process/arguments.h"

int main(int argc, char** argv) {
  tsr::platform::SetArguments(argc, argv);
  return tsr::WinMain();
}
