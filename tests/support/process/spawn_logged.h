#pragma once
// Starting helper programs (openssl, node, scripts) from tests with their output kept in a log.

#include <sys/types.h>

#include <string>
#include <vector>

namespace tsr::test {

// Starts args[0] (searched in PATH) with standard input from /dev/null and standard output and
// error appended to `log_path`; its process id, or -1.
pid_t SpawnLogged(const std::vector<std::string>& args, const std::string& log_path);

}  // namespace tsr::test
