/*
 * Runs the certificate script under bash, waits for it with no time limit, and reports anything
 * but a normal exit with code 0 as a failure that carries the script's log.
 */
#include "support/network/test_certificates.h"

#include <sys/wait.h>

#include "support/files/temp_dir.h"
#include "support/files/test_paths.h"
#include "support/process/spawn_logged.h"

namespace tsr::test {

::testing::AssertionResult MakeTestCertificates(const std::string& dir) {
  const std::string tool = TestToolsDir() + "/make-test-certs";
  const std::string log = dir + "/make-test-certs.log";
  const pid_t pid = SpawnLogged({"bash", tool, dir}, log);
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return ::testing::AssertionFailure() << tool << " failed: " << ReadFile(log);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tsr::test
