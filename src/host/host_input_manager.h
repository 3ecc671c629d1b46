#pragma once
// HostInputManager: the engine's input manager over the platform's input devices. While it
// lives it is the installed input manager. Each poll hands the keys that went down since the
// previous poll to the keyboard listener; the host's window hands typed characters on.
//
//   HostInputManager input;       // installed
//   input.PollKeys();             // once a frame
//   input.SendChar('a');          // from the window's text input
//   input.SendKey(203, true);     // from the window's key events

#include <array>
#include <cstdint>
#include <string>

#include "platform/input_manager.h"

namespace tsr {

class HostInputManager final : public InputManager {
 public:
  static constexpr uint32_t kKeyCount = 256;

  HostInputManager();
  ~HostInputManager() override;
  HostInputManager(const HostInputManager&) = delete;
  HostInputManager& operator=(const HostInputManager&) = delete;

  // Reads every key of the input device manager (none: nothing happens) and calls OnKeyDown or
  // OnKeyUp of the listener for each key whose state changed.
  void PollKeys();
  // Hands one typed character to the listener; true when it used it.
  bool SendChar(uint32_t character);
  // Hands a key the window saw go down or up straight to the listener (OnKeyDown, OnKeyUp), so
  // that a press shorter than a frame is not lost; the next poll does not report it again.
  // True when the listener used it. A key outside the table is refused.
  bool SendKey(uint32_t key, bool down);
  // Hands a whole text (a paste) to the listener; true when it took it.
  bool SendText(const std::u16string& text);
  // The listener's selected text; empty without a listener.
  std::u16string GetSelectedText();
  // The modifier bits (kKeyModifierShift, kKeyModifierCtrl) handed with every key that goes
  // down from now on.
  void SetModifiers(uint32_t modifiers) { modifiers_ = modifiers; }
  uint32_t GetModifiers() const { return modifiers_; }

 private:
  InputManager* previous_ = nullptr;
  std::array<bool, kKeyCount> down_{};
  uint32_t modifiers_ = 0;
};

}  // namespace tsr
