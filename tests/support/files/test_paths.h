#pragma once

#include <string>

namespace tsr::test {

// The checkout's fixtures (tests/data) and test tools (tests/tools). Only test_paths.cc knows
// where the checkout lies, so every other object of the suites is the same in any clone and the
// compiler cache serves it to all of them.
std::string TestDataDir();
std::string TestToolsDir();

}  // namespace tsr::test
