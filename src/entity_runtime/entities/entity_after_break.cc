// The end of a debugger break as the engine sees it: the VM's frame timers restart, and a game
// break (one that stopped the running thread at its outermost level) is announced to the engine's
// handlers and modules.

#include "entity_runtime/entities/entity.h"
#include "script/context/script_context.h"
#include "script/interpreter/script_break_state.h"
#include "script/interpreter/script_thread.h"
#include "system/core/engine.h"

namespace tsr {
namespace {

// The break stopped this VM's running thread, which has now left its last frame.
bool GameBreakEnded(const ScriptContext& vm, const ScriptBreakState& state) {
  return vm.currentThread != nullptr && vm.currentThread == state.break_thread &&
         ScriptBreakPending.load(std::memory_order_acquire) &&
         state.break_thread->frameCount == 0 && state.break_active;
}

}  // namespace

void DispatchAfterGameBreakEvent() {
  ScriptContext* vm = CurrentScriptVM;
  if (vm == nullptr || vm->root == nullptr) return;
  ScriptBreakState* state = vm->root->breakState;
  if (state == nullptr) return;
  // The time the VM stood still is no frame time.
  for (double& timer : state->frame_timers) timer = 0.0;
  if (!GameBreakEnded(*vm->root, *state)) return;
  ScriptBreakPending.store(false, std::memory_order_release);
  if (Engine* engine = Engine::Get()) {
    AfterGameBreakEvent event;
    engine->BroadcastEvent(event);
  }
}

}  // namespace tsr
