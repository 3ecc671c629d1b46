/*
 * Returns folder paths that come from macros defined outside the code.
 */
#include "support/files/test_paths.h"

namespace tsr::test {

std::string TestDataDir() {
  return TSR_TEST_DATA_DIR;
}

std::string TestToolsDir() {
  return TSR_TEST_TOOLS_DIR;
}

}  // namespace tsr::test
