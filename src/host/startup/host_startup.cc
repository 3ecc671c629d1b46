/*
 * Copies the command line into owned strings and moves them to the platform layer.
 */
#include "host/startup/host_startup.h"

#include <string>
#include <vector>

#include "platform/process/arguments.h"

namespace tsr {

HostStartup::HostStartup(HostProfile profile, int argc, const char* const* argv)
    : profile_(profile) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc && argv != nullptr; ++i) {
    // A null entry becomes an empty string, so later arguments keep their index.
    arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  }
  platform::SetArguments(std::move(arguments));
}

}  // namespace tsr
