#pragma once
// HostStartup: the first thing every program of the engine runs. A profile says what the program
// is: an engine program (HostEngine builds on this and installs every service and hook), or the
// crash reporter, which makes no engine object, script context, widget or entity and so
// installs none of them. Both hand the command line to the platform layer.
//
//   int main(int argc, char** argv) {
//     HostStartup startup(HostProfile::kReporter, argc, argv);
//     return WinMain();
//   }

#include <cstdint>

namespace tsr {

enum class HostProfile : uint8_t {
  // Every service and hook of the engine (HostEngine).
  kEngine,
  // The command line only: the reporter runs on the platform and HTTP layers alone.
  kReporter,
};

class HostStartup {
 public:
  HostStartup(HostProfile profile, int argc, const char* const* argv);
  HostStartup(const HostStartup&) = delete;
  HostStartup& operator=(const HostStartup&) = delete;

  HostProfile GetProfile() const { return profile_; }

 private:
  HostProfile profile_;
};

}  // namespace tsr
