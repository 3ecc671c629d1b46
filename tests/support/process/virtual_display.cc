#include "support/process/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <thread>

namespace tsr::test {
namespace {

using Clock = std::chrono::steady_clock;

// `text` matched literally inside an extended regular expression (xdotool's --name).
std::string RegexLiteral(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// What a server announced on its descriptor 3 up to the first line end; empty when it ended
// without one.
std::string ReadAnnouncedNumber(int fd, ChildProcess& server) {
  std::string number;
  const Clock::time_point deadline = Clock::now() + kHangLimit;
  while (number.find('\n') == std::string::npos && Clock::now() < deadline) {
    pollfd poller = {fd, POLLIN, 0};
    if (poll(&poller, 1, 100) <= 0) {
      if (!server.running()) break;
      continue;
    }
    char buffer[32];
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0) break;  // the server ended without telling
    number.append(buffer, static_cast<size_t>(got));
  }
  const size_t end = number.find('\n');
  return end == std::string::npos ? std::string() : number.substr(0, end);
}

}  // namespace

VirtualDisplay::VirtualDisplay(std::string screen) : screen_(std::move(screen)) {}

VirtualDisplay::~VirtualDisplay() {
  if (server_) server_->Stop();
}

::testing::AssertionResult VirtualDisplay::Start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "no pipe";
  // Above 3, so that handing the write end over as descriptor 3 really copies it.
  const int read_fd = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
  const int write_fd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[0]);
  close(fds[1]);
  // -displayfd: the server picks a free display number and writes it once it accepts clients.
  // -noreset: by default the server resets whenever its last client leaves, and turns away a
  // client that connects meanwhile: the program under test while the test's tools poll for its
  // window, or a tool just after the program ended.
  const std::vector<std::string> argv = {"Xvfb",  "-displayfd", "3",   "-screen", "0",
                                         screen_, "-nolisten",  "tcp", "-noreset"};
  server_ =
      std::make_unique<ChildProcess>(argv, EnvironmentWith({}), dir_.path() + "/xvfb", write_fd);
  close(write_fd);
  const std::string number = server_->started() ? ReadAnnouncedNumber(read_fd, *server_) : "";
  close(read_fd);
  if (number.empty()) {
    return ::testing::AssertionFailure()
           << "Xvfb did not start: " << (server_->started() ? server_->err() : "not found");
  }
  display_ = ":" + number;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult VirtualDisplay::Run(const std::vector<std::string>& argv,
                                               std::string* out) {
  ChildProcess tool(argv, EnvironmentWith({{"DISPLAY", display_}}),
                    dir_.path() + "/tool" + std::to_string(tool_runs_++));
  if (!tool.started()) return ::testing::AssertionFailure() << argv[0] << " could not be run";
  const bool exited = tool.Wait();
  if (out) *out = tool.out();
  if (exited && tool.exit_code() == 0) return ::testing::AssertionSuccess();
  std::string command;
  for (const std::string& arg : argv) command += arg + " ";
  return ::testing::AssertionFailure()
         << command << (exited ? "failed" : "did not end") << ", exit " << tool.exit_code() << ": "
         << tool.err() << "; the X server " << ServerState();
}

std::string VirtualDisplay::ServerState() {
  if (!server_) return "was never started";
  const bool running = server_->running();
  return std::string(running ? "runs"
                             : "ended (exit " + std::to_string(server_->exit_code()) + ")") +
         ", its output: " + server_->err();
}

std::string VirtualDisplay::WaitForWindow(const std::string& title, ChildProcess& owner) {
  const Clock::time_point deadline = Clock::now() + kHangLimit;
  while (owner.running() && Clock::now() < deadline) {
    std::string found;
    // No match is an exit code of 1, and a window that is not mapped yet no match.
    if (Run({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(owner.pid()),
             "--name", "^" + RegexLiteral(title) + "$"},
            &found) &&
        !found.empty()) {
      return found.substr(0, found.find('\n'));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

::testing::AssertionResult VirtualDisplay::Focus(const std::string& window) {
  return Run({"xdotool", "windowfocus", "--sync", window});
}

}  // namespace tsr::test
