#include "system/time/timer.h"

#include <atomic>

#include "platform/threads/clock.h"

namespace tsr {
namespace {

constexpr int32_t kTimerStackDepth = 32;

// Written during static initialisation (or by the first timer call of another
// static initialiser that runs earlier); read-only afterwards. The start is
// published before the frequency, so a non-zero frequency means both are set.
std::atomic<int64_t> g_frequency{0};
std::atomic<int64_t> g_start_count{0};

struct TimerStack {
  int32_t depth = 0;
  uint64_t starts[kTimerStackDepth] = {};
};

thread_local TimerStack t_timer_stack;

void SetUpTimerBase() {
  int64_t frequency = 0;
  if (!platform::QueryPerformanceFrequency(&frequency)) frequency = 0;
  int64_t start = 0;
  platform::QueryPerformanceCounter(&start);
  g_start_count.store(start, std::memory_order_relaxed);
  g_frequency.store(frequency, std::memory_order_release);
}

int64_t Frequency() {
  int64_t frequency = g_frequency.load(std::memory_order_acquire);
  if (frequency == 0) {
    SetUpTimerBase();
    frequency = g_frequency.load(std::memory_order_acquire);
  }
  return frequency;
}

// Counts converted to seconds times `multiplier`; without a working counter
// there is no time to report, rather than a division by zero.
double CountsToTime(uint64_t counts, int64_t frequency, int32_t multiplier) {
  if (frequency == 0) return 0.0;
  return static_cast<double>(counts) / static_cast<double>(frequency) * multiplier;
}

const bool g_timer_base_ready = [] {
  Frequency();
  return true;
}();

}  // namespace

uint64_t GetPerfFrequency() {
  const int64_t frequency = Frequency();
  return frequency > 0 ? static_cast<uint64_t>(frequency) : 0;
}

uint64_t GetPerfTicks() {
  Frequency();
  int64_t now = 0;
  platform::QueryPerformanceCounter(&now);
  return static_cast<uint64_t>(now) -
         static_cast<uint64_t>(g_start_count.load(std::memory_order_relaxed));
}

double GetElapsedTime(int32_t multiplier) {
  const uint64_t ticks = GetPerfTicks();
  return CountsToTime(ticks, Frequency(), multiplier);
}

void TimerStackPush() {
  TimerStack& stack = t_timer_stack;
  if (stack.depth >= kTimerStackDepth) return;
  stack.starts[stack.depth] = GetPerfTicks();
  ++stack.depth;
}

double TimerStackPop(int32_t multiplier, bool add_to_enclosing) {
  TimerStack& stack = t_timer_stack;
  if (stack.depth == 0) return 0.0;
  --stack.depth;
  const uint64_t elapsed = GetPerfTicks() - stack.starts[stack.depth];
  if (add_to_enclosing && stack.depth > 0) stack.starts[stack.depth - 1] += elapsed;
  return CountsToTime(elapsed, Frequency(), multiplier);
}

}  // namespace tsr
