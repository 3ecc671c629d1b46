#pragma once
// A virtual X server (Xvfb) for one test alone, and the X tools (xdotool and the like) run
// against it. No window manager runs there: a test gives the keyboard focus itself.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/files/temp_dir.h"
#include "support/process/child_process.h"

namespace tsr::test {

class VirtualDisplay {
 public:
  // `screen` as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
  explicit VirtualDisplay(std::string screen = "1280x1024x24");
  // Stops the server so that it removes its socket file.
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Starts the server on a free display number it picks itself (the kernel's abstract socket
  // names make that choice exclusive) and returns once it accepts clients.
  ::testing::AssertionResult Start();
  // ":N"; empty before Start succeeded.
  const std::string& display() const { return display_; }

  // Runs an X tool on this display until it ends; succeeds when it exits with 0. `out` gets its
  // standard output.
  ::testing::AssertionResult Run(const std::vector<std::string>& argv, std::string* out = nullptr);

  // The id of the visible top-level window titled exactly `title` that `owner` made, waiting for
  // it as long as `owner` runs (up to kHangLimit); empty when none came.
  std::string WaitForWindow(const std::string& title, ChildProcess& owner);

  // Gives `window` the keyboard focus and waits until the server has moved it there.
  ::testing::AssertionResult Focus(const std::string& window);

 private:
  // Whether the server still runs, and what it said: for the message of a failed step.
  std::string ServerState();

  std::string screen_;
  TempDir dir_{"tsr_xvfb"};
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
  int tool_runs_ = 0;
};

}  // namespace tsr::test
