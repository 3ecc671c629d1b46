/*
 * Starts a child through posix_spawnp, its standard descriptors redirected by file actions that
 * run in the order they were added.
 */
#include "support/process/spawn_logged.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace tsr::test {

pid_t SpawnLogged(const std::vector<std::string>& args, const std::string& log_path) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  // Has to come after the open of 1: before it, 2 would become a copy of the caller's standard
  // output, not the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp reports failure by returning a positive error number, not -1.
  return result == 0 ? pid : -1;
}

}  // namespace tsr::test
