#pragma once
// RecordingInputDeviceManager: the input device stand-in. It answers from the states a host or
// test gives it and records the keys it is asked to clear.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/input.h"

namespace tsr {

class RecordingInputDeviceManager : public InputDeviceManager {
 public:
  static constexpr uint32_t kMouseButtonCount = 3;

  // A key without an entry reads 0.
  uint32_t GetKeyState(uint32_t key, uint32_t flags) const override;
  // Records the key and sets its state to 0.
  void ClearKey(uint32_t key) override;
  int32_t GetMouseButtonState(uint32_t button) const override;
  void GetMousePosition(int32_t& x, int32_t& y, int32_t& wheel) const override;
  // Records the request.
  void ShowVirtualKeyboard(const std::u16string& title, const std::u16string& description,
                           const std::u16string& text, bool obfuscated) override;

  struct VirtualKeyboardRequest {
    std::u16string title;
    std::u16string description;
    std::u16string text;
    bool obfuscated = false;
  };

  std::map<uint32_t, uint32_t> key_states;
  std::vector<uint32_t> cleared_keys;
  std::array<int32_t, kMouseButtonCount> mouse_buttons{};
  int32_t mouse_x = 0;
  int32_t mouse_y = 0;
  int32_t mouse_wheel = 0;
  std::vector<VirtualKeyboardRequest> virtual_keyboards;
};

}  // namespace tsr
