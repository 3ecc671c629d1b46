#pragma once
// What a debugger leaves on a VM it stopped, as the engine reads it once the break is over: the
// frame timers to restart, whether a break is active, and the script thread it broke. The
// debugger that stops the VM owns the record and hangs it on the root (ScriptContext::breakState)
// for as long as it is attached; ScriptBreakPending tells that a break was asked for and not yet
// answered.
//
// The interpreter runs the after-break hook at every return of ScriptContext::Execute. The layer
// that answers a break (the entity runtime, which tells the engine) installs it at a program's
// start-up; without one nothing happens.

#include <atomic>
#include <cstdint>

namespace tsr {

struct ScriptThread;

struct ScriptBreakState {
  // Frame timers; zeroed after a break so the time spent stopped does not count as a frame.
  double frame_timers[3] = {};
  bool break_active = false;
  // The thread the break stopped; its frame count says how deep it still is.
  ScriptThread* break_thread = nullptr;
};

// Set by the debugger (another thread) when it asks for a break, cleared when the break is over.
extern std::atomic<bool> ScriptBreakPending;

using AfterBreakHook = void (*)();

// Installs the hook (null removes it); returns the one it replaces. Installed at start-up, before
// script runs.
AfterBreakHook SetAfterBreakHook(AfterBreakHook hook);
AfterBreakHook GetAfterBreakHook();

// Runs the installed hook, if any.
void RunAfterBreakHook();

// Runs the hook when it goes out of scope: one at the top of Execute covers each of its returns.
class AfterBreakScope {
 public:
  AfterBreakScope() = default;
  ~AfterBreakScope() { RunAfterBreakHook(); }
  AfterBreakScope(const AfterBreakScope&) = delete;
  AfterBreakScope& operator=(const AfterBreakScope&) = delete;
};

}  // namespace tsr
