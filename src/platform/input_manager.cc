/*
 * Holds the installed input manager as a bare atomic pointer: swapping managers is a single
 * exchange, and the replaced one is returned, not deleted.
 */
#include "platform/input_manager.h"

#include <atomic>

namespace tsr {
namespace {

std::atomic<InputManager*> g_input_manager{nullptr};

}  // namespace

InputManager* GetInputManager() {
  return g_input_manager.load(std::memory_order_acquire);
}

InputManager* SetInputManager(InputManager* manager) {
  return g_input_manager.exchange(manager, std::memory_order_acq_rel);
}

}  // namespace tsr
