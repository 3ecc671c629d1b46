/*
 * Answers queries straight from public fields and appends each clear or keyboard request to a log
 * in call order. No lock guards these fields, so filling them on one thread while another queries
 * needs outside synchronization.
 */
#include "platform/input/recording_input_device_manager.h"

namespace tsr {

uint32_t RecordingInputDeviceManager::GetKeyState(uint32_t key, uint32_t /*flags*/) const {
  // A lookup with find leaves the map unchanged, so asking about an unknown key adds no entry.
  const auto found = key_states.find(key);
  return found != key_states.end() ? found->second : 0;
}

void RecordingInputDeviceManager::ClearKey(uint32_t key) {
  cleared_keys.push_back(key);
  // Clearing a key that had no entry creates one holding 0, which reads the same as before.
  key_states[key] = 0;
}

int32_t RecordingInputDeviceManager::GetMouseButtonState(uint32_t button) const {
  return button < kMouseButtonCount ? mouse_buttons[button] : 0;
}

void RecordingInputDeviceManager::GetMousePosition(int32_t& x, int32_t& y, int32_t& wheel) const {
  x = mouse_x;
  y = mouse_y;
  wheel = mouse_wheel;
}

void RecordingInputDeviceManager::ShowVirtualKeyboard(const std::u16string& title,
                                                      const std::u16string& description,
                                                      const std::u16string& text, bool obfuscated) {
  virtual_keyboards.push_back({title, description, text, obfuscated});
}

}  // namespace tsr
