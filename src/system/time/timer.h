#pragma once
// The process timer over the performance counter, and a per-thread stack of
// timing starts that timed scopes push and pop.

#include <cstdint>

namespace tsr {

// Performance-counter counts since the first use of the timer.
uint64_t GetPerfTicks();

// Performance-counter counts per second; 0 when the platform gives none.
uint64_t GetPerfFrequency();

// Seconds since the first use of the timer, times `multiplier` (1000 gives
// milliseconds).
double GetElapsedTime(int32_t multiplier);

// Pushes the current counts on this thread's stack; ignored once 32 starts are
// held.
void TimerStackPush();

// Time since the matching push, times `multiplier`; 0 when the stack is empty.
// With `add_to_enclosing` the enclosing start moves forward by the popped
// scope's time, so the enclosing measurement excludes it.
double TimerStackPop(int32_t multiplier, bool add_to_enclosing);

}  // namespace tsr
