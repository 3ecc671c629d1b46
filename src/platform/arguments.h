#pragma once
// The process arguments, stored once by main() and read back by code that
// would ask the system for its command line.

#include <string>
#include <vector>

namespace tsr::platform {

void SetArguments(int argc, char** argv);
const std::vector<std::string>& GetArguments();

}  // namespace tsr::platform
