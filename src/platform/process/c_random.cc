#include "platform/process/c_random.h"

#include <atomic>

namespace tsr {
namespace {

std::atomic<uint32_t> g_state{1};

}  // namespace

int32_t CRand() {
  // A compare-exchange loop, so draws from several threads never repeat a state.
  uint32_t state = g_state.load(std::memory_order_relaxed);
  uint32_t next;
  do {
    next = state * 214013u + 2531011u;
  } while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
  return static_cast<int32_t>((next >> 16) & kCRandMax);
}

void CSRand(uint32_t seed) {
  g_state.store(seed, std::memory_order_relaxed);
}

}  // namespace tsr
