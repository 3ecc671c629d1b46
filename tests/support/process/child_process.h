#pragma once
// A program that a test starts and drives (a test program in another mode, the built reporter, an
// X server, an X tool), with its output in files.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process/hang_limit.h"

namespace tsr::test {

// This process's environment with some variables replaced (a value) or removed (no value).
std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::optional<std::string>>& changes);

class ChildProcess {
 public:
  // Starts argv[0] (searched in PATH) with standard input from /dev/null and standard output and
  // error in `output_prefix`.out and .err. `pass_fd`, when given, reaches the child as its
  // descriptor 3.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& output_prefix, int pass_fd = -1);
  // A child still running is killed: it never outlives the test.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  bool running();

  // Waits for the exit; a child still running after `limit` is killed and the answer is false.
  // True when it exited by itself.
  bool Wait(std::chrono::steady_clock::duration limit = kHangLimit);
  // The exit code, or -1 when it did not exit by itself.
  int exit_code() const;

  // Asks the child to end (SIGTERM) and waits for it, so that it can clean up after itself;
  // kills it when it does not end within `limit`.
  void Stop(std::chrono::steady_clock::duration limit = std::chrono::seconds(10));
  void Kill();

  std::string out() const;
  std::string err() const;

 private:
  void Reap(int options);

  pid_t pid_ = -1;
  bool started_ = false;
  bool exited_ = false;
  int status_ = 0;
  std::string out_path_;
  std::string err_path_;
};

}  // namespace tsr::test
