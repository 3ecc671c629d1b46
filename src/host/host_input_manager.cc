#include "host/host_input_manager.h"

#include "platform/input.h"

namespace tsr {
namespace {

// The bit of a key state that says the key is down.
constexpr uint32_t kKeyDownBit = 0x80;

}  // namespace

HostInputManager::HostInputManager() : previous_(SetInputManager(this)) {}

HostInputManager::~HostInputManager() {
  // Put back what was installed before only while this one is still the installed one.
  if (GetInputManager() == this) SetInputManager(previous_);
}

void HostInputManager::PollKeys() {
  const InputDeviceManager* devices = GetInputDeviceManager();
  if (devices == nullptr) return;
  for (uint32_t key = 0; key < kKeyCount; ++key) {
    const bool down = (devices->GetKeyState(key, 0) & kKeyDownBit) != 0;
    if (down == down_[key]) continue;
    down_[key] = down;
    // Read the listener per key: a handler may hand the keyboard to another one.
    KeyboardListener* listener = GetKeyboardListener();
    if (listener == nullptr) continue;
    if (down) {
      listener->OnKeyDown(key, modifiers_);
    } else {
      listener->OnKeyUp(key);
    }
  }
}

bool HostInputManager::SendChar(uint32_t character) {
  KeyboardListener* listener = GetKeyboardListener();
  return listener != nullptr && listener->OnChar(character);
}

bool HostInputManager::SendText(const std::u16string& text) {
  KeyboardListener* listener = GetKeyboardListener();
  return listener != nullptr && listener->OnTextInput(text);
}

std::u16string HostInputManager::GetSelectedText() {
  KeyboardListener* listener = GetKeyboardListener();
  return listener != nullptr ? listener->GetSelectedText() : std::u16string();
}

bool HostInputManager::SendKey(uint32_t key, bool down) {
  if (key >= kKeyCount) return false;
  down_[key] = down;
  KeyboardListener* listener = GetKeyboardListener();
  if (listener == nullptr) return false;
  return down ? listener->OnKeyDown(key, modifiers_) : listener->OnKeyUp(key);
}

}  // namespace tsr
