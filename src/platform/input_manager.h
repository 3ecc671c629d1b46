#pragma once
// The engine's input manager as the widgets see it: the one keyboard listener that receives keys
// and characters while a widget (the console, an edit box) holds the keyboard. It sits in the
// platform layer beside the input devices so that widgets and configuration can reach it; the
// host fills it in from the platform's input devices and installs it. GetInputManager answers
// null until then, and widgets then take no keyboard.
//
//   KeyboardListener* previous = GetInputManager()->SetKeyboardListener(&console);

#include <atomic>
#include <cstdint>

namespace tsr {

// Key codes the input manager hands to OnKeyDown.
enum class InputKey : uint32_t {
  kBackspace = 14,
  kHome = 199,
  kUp = 200,
  kLeft = 203,
  kRight = 205,
  kEnd = 207,
  kDown = 208,
  kDelete = 211,
};

class KeyboardListener {
 public:
  virtual ~KeyboardListener() = default;
  // A key went down; true when the listener used it.
  virtual bool OnKeyDown(uint32_t key) { return false; }
  virtual bool OnKeyUp(uint32_t key) { return false; }
  // A typed character; true when the listener used it.
  virtual bool OnChar(uint32_t character) { return false; }
  // The text the listener is editing, for an on-screen keyboard; null for none.
  virtual const char16_t* GetEditText() { return nullptr; }
};

class InputManager {
 public:
  virtual ~InputManager() = default;

  // Stores `listener` (null removes the current one) and returns the one it replaces.
  KeyboardListener* SetKeyboardListener(KeyboardListener* listener) {
    return keyboard_listener_.exchange(listener, std::memory_order_acq_rel);
  }
  KeyboardListener* GetKeyboardListener() const {
    return keyboard_listener_.load(std::memory_order_acquire);
  }

 private:
  std::atomic<KeyboardListener*> keyboard_listener_{nullptr};
};

// The installed input manager, or null.
InputManager* GetInputManager();
// Installs `manager` (null removes it) and returns the one it replaces; the caller keeps it
// alive while installed.
InputManager* SetInputManager(InputManager* manager);

}  // namespace tsr
