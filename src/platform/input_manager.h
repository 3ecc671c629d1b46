#pragma once
// The engine's input manager as the widgets see it: the one keyboard listener that receives keys,
// characters and texts while a widget (the console, an edit box) holds the keyboard. It sits in the
// platform layer beside the input devices so that widgets and configuration can reach it; the
// host fills it in from the platform's input devices and installs it. GetInputManager answers
// null until then, and widgets then take no keyboard.
//
//   KeyboardListener* previous = GetInputManager()->SetKeyboardListener(&console);

#include <atomic>
#include <cstdint>
#include <string>

namespace tsr {

// Key codes the input manager hands to OnKeyDown.
enum class InputKey : uint32_t {
  kBackspace = 14,
  kReturn = 28,
  kHome = 199,
  kUp = 200,
  kLeft = 203,
  kRight = 205,
  kEnd = 207,
  kDown = 208,
  kDelete = 211,
};

// Modifier bits handed to OnKeyDown.
inline constexpr uint32_t kKeyModifierShift = 1u << 1;  // a caret move extends the selection
inline constexpr uint32_t kKeyModifierCtrl = 1u << 2;   // moves and deletions go by words

// The receiver of key, character and text input. The operations keep this order: the input
// manager and every listener rely on it.
class KeyboardListener {
 public:
  virtual ~KeyboardListener() = default;
  // A key went down with the modifier bits held; true when the listener used it.
  virtual bool OnKeyDown(uint32_t key, uint32_t modifiers) { return false; }
  // A key went up; no listener uses it, so it answers false.
  virtual bool OnKeyUp(uint32_t key) { return false; }
  // A typed character (one UTF-16 unit); true when the listener used it.
  virtual bool OnChar(uint32_t character) { return false; }
  // A whole text (pasted, or from an on-screen keyboard); true when the listener took it.
  virtual bool OnTextInput(const std::u16string& text) { return false; }
  // The on-screen keyboard cleared the text.
  virtual bool OnClearText() { return false; }
  // The on-screen keyboard closed: the text is final.
  virtual bool OnInputFinished() { return false; }
  // The selected text, for copying; empty when nothing is selected or it must not be copied.
  virtual std::u16string GetSelectedText() { return {}; }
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
