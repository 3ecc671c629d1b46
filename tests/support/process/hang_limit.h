#pragma once
// How long a test waits for something that comes on an idle machine within a second or two.

#include <chrono>

namespace tsr::test {

// It catches a hang with a message before CTest's own timeout; a loaded machine (parallel
// suites, sanitizers, other builds) never gets near it, so a run that reaches it is broken, not
// slow. Speed is measured in bench/, never against this.
inline constexpr std::chrono::minutes kHangLimit{5};

}  // namespace tsr::test
