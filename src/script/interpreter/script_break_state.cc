#include "script/interpreter/script_break_state.h"

namespace tsr {
namespace {

// None until a program's start-up installs one (the entity runtime's InstallEntityRuntimeHooks).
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
