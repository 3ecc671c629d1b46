#pragma once
// The input devices as the engine's services query them: key states, mouse buttons and the
// mouse position. There are no devices here; hosts and tests install a manager (the recording
// stand-in of platform/input), and GetInputDeviceManager answers null until one is.
//
//   RecordingInputDeviceManager input;
//   input.key_states[0x1E] = 0x80;
//   SetInputDeviceManager(&input);

#include <cstdint>
#include <string>

namespace tsr {

class InputDeviceManager {
 public:
  virtual ~InputDeviceManager() = default;

  // The state of a key; its low 8 bits are the state itself. `flags` is passed as 0 by every
  // caller so far.
  virtual uint32_t GetKeyState(uint32_t key, uint32_t flags) const = 0;
  // Forgets the key's state, so a held key does not fire again before it is pressed again.
  virtual void ClearKey(uint32_t key) = 0;
  // The state of mouse button 0 (left), 1 (right) or 2 (middle); 0 for any other button.
  virtual int32_t GetMouseButtonState(uint32_t button) const = 0;
  // The cursor position and the wheel value.
  virtual void GetMousePosition(int32_t& x, int32_t& y, int32_t& wheel) const = 0;
  // Opens the on-screen keyboard for `text`; what the user types comes back through the
  // keyboard listener's OnTextInput, OnClearText and OnInputFinished. A desktop has keys, so
  // by default nothing is shown.
  virtual void ShowVirtualKeyboard(const std::u16string& title, const std::u16string& description,
                                   const std::u16string& text, bool obfuscated) {}
};

// The installed manager, or null.
InputDeviceManager* GetInputDeviceManager();
// Installs `manager` (null removes it) and returns the one it replaces. The caller keeps
// ownership and keeps it alive while installed.
InputDeviceManager* SetInputDeviceManager(InputDeviceManager* manager);

}  // namespace tsr
