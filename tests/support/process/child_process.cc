/*
 * Spawns a program with its output sent to two files and tracks it through pid_, which is positive
 * only while the child has not been reaped. Every wait goes through Reap, which records the exit
 * status once and clears pid_, so later calls to Kill, Stop or running do nothing to a finished
 * child.
 */
#include "support/process/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "support/files/temp_dir.h"

extern char** environ;

namespace tsr::test {

using Clock = std::chrono::steady_clock;

std::vector<std::string> EnvironmentWith(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // The name ends at the first '=', so "A=b=c" is matched as "A". Replaced variables are dropped
    // here and appended below, which leaves one entry for each.
    if (!changes.contains(text.substr(0, text.find('=')))) env.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const std::string& output_prefix,
                           int pass_fd)
    : out_path_(output_prefix + ".out"), err_path_(output_prefix + ".err") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, pass_fd, 3);
  std::vector<char*> args;
  // The pointers borrow from `argv`, which outlives the spawn call. posix_spawnp takes char* but
  // does not change the strings.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  started_ = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) == 0;
  if (!started_) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
  Kill();
}

void ChildProcess::Reap(int options) {
  if (pid_ <= 0) return;
  if (waitpid(pid_, &status_, options) == pid_) {
    // False for a child ended by a signal, which is why Wait then returns false and exit_code
    // gives -1.
    exited_ = WIFEXITED(status_);
    pid_ = -1;
  }
}

bool ChildProcess::running() {
  Reap(WNOHANG);
  return pid_ > 0;
}

bool ChildProcess::Wait(Clock::duration limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (running()) {
    if (Clock::now() >= deadline) {
      Kill();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exited_;
}

int ChildProcess::exit_code() const {
  return exited_ ? WEXITSTATUS(status_) : -1;
}

void ChildProcess::Stop(Clock::duration limit) {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const Clock::time_point deadline = Clock::now() + limit;
  while (running() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Does nothing if the loop above already reaped the child.
  Kill();
}

void ChildProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Blocks until the killed child is reaped, so no zombie is left.
  Reap(0);
}

std::string ChildProcess::out() const {
  return ReadFile(out_path_);
}

std::string ChildProcess::err() const {
  return ReadFile(err_path_);
}

}  // namespace tsr::test
