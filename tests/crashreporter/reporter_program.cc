/*
 * Returns the TSR_CRASHREPORTER_EXE macro, which the build must define, as a string.
 */
#include "crashreporter/reporter_program.h"

namespace tsr::test {

std::string ReporterProgram() {
  return TSR_CRASHREPORTER_EXE;
}

}  // namespace tsr::test
