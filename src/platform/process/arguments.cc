/*
 * Both setters replace the contents of one function-local vector, without a lock, so references
 * from GetArguments stay bound to it but their elements do not survive another SetArguments.
 */
#include "platform/process/arguments.h"

#include <utility>

namespace tsr::platform {
namespace {
std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}
}  // namespace

void SetArguments(int argc, char** argv) {
  Arguments().assign(argv, argv + argc);
}

void SetArguments(std::vector<std::string> arguments) {
  Arguments() = std::move(arguments);
}

const std::vector<std::string>& GetArguments() {
  return Arguments();
}

}  // namespace tsr::platform
