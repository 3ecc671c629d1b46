/*
 * Keeps the process-wide input device manager in one atomic pointer; the acquire and release
 * pairing lets a thread that reads a new manager also see what was written to it before it was
 * installed.
 */
#include "platform/input.h"

#include <atomic>

namespace tsr {
namespace {

std::atomic<InputDeviceManager*> g_input_device_manager{nullptr};

}  // namespace

InputDeviceManager* GetInputDeviceManager() {
  return g_input_device_manager.load(std::memory_order_acquire);
}

InputDeviceManager* SetInputDeviceManager(InputDeviceManager* manager) {
  return g_input_device_manager.exchange(manager, std::memory_order_acq_rel);
}

}  // namespace tsr
