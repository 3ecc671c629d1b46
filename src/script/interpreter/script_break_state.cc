#include "script/interpreter/script_break_state.h"

namespace tsr {
namespace {

// Constant-initialised, so a static installer elsewhere can never run before it is ready.
constinit AfterBreakHook after_break_hook = nullptr;

}  // namespace

constinit std::atomic<bool> ScriptBreakPending{false};

AfterBreakHook SetAfterBreakHook(AfterBreakHook hook) {
  const AfterBreakHook old = after_break_hook;
  after_break_hook = hook;
  return old;
}

AfterBreakHook GetAfterBreakHook() {
  return after_break_hook;
}

void RunAfterBreakHook() {
  if (after_break_hook != nullptr) after_break_hook();
}

}  // namespace tsr
