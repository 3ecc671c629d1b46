#pragma once
// Polling for a condition that another thread brings about, with a time
// limit, so that a lost wake-up fails a test instead of hanging it.

#include <chrono>
#include <thread>

#include "support/process/hang_limit.h"

namespace tsr::test {

// True as soon as `condition()` holds; false when it still does not after `limit`.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = kHangLimit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tsr::test
