#pragma once
// The process arguments, stored once by main() and read back by code that
// would ask the system for its command line.

#include <string>
#include <vector>

namespace tsr::platform {

// Stores the arguments as given (UTF-8), the program path (argument 0) included.
void SetArguments(int argc, char** argv);
void SetArguments(std::vector<std::string> arguments);
const std::vector<std::string>& GetArguments();

}  // namespace tsr::platform
