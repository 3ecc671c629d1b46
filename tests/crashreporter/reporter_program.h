#pragma once

#include <string>

namespace tsr::test {

// The crash reporter program the end-to-end tests run. Only reporter_program.cc knows the build
// folder, so the other objects of the suite are the same in any clone.
std::string ReporterProgram();

}  // namespace tsr::test
