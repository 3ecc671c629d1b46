/*
 * Feeds HostInputManager in both ways it takes input, by polling a table of key states and by
 * direct sends of keys, characters and text, and compares the exact list of events a recording
 * listener ends up with. The device table is installed globally before the manager is used and the
 * previous one is put back afterwards. The manager registers itself globally while it lives, so
 * inner blocks bound its lifetime.
 */
#include "host/host_input_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/input.h"

namespace tsr {
namespace {

// Stands in for the devices: tests write `states` directly, and a key without an entry reads as 0,
// which is up. The mouse position call leaves its outputs untouched.
class KeyTable : public InputDeviceManager {
 public:
  uint32_t GetKeyState(uint32_t key, uint32_t flags) const override {
    const auto found = states.find(key);
    return found == states.end() ? 0 : found->second;
  }
  void ClearKey(uint32_t key) override { states.erase(key); }
  int32_t GetMouseButtonState(uint32_t button) const override { return 0; }
  void GetMousePosition(int32_t& x, int32_t& y, int32_t& wheel) const override {}

  std::map<uint32_t, uint32_t> states;
};

// Turns each event into a line of text so that order and arguments are compared in one step.
// OnChar accepts only 'a', which lets a test see the listener's own answer come back through
// SendChar.
class RecordingKeyboard : public KeyboardListener {
 public:
  bool OnKeyDown(uint32_t key, uint32_t modifiers) override {
    // The modifiers are added only when set: key 203 with modifiers 6 becomes "down 203+6",
    // without them "down 203".
    events.push_back("down " + std::to_string(key) +
                     (modifiers != 0 ? "+" + std::to_string(modifiers) : ""));
    return true;
  }
  bool OnKeyUp(uint32_t key) override {
    events.push_back("up " + std::to_string(key));
    return true;
  }
  bool OnChar(uint32_t character) override {
    events.push_back("char " + std::to_string(character));
    return character == 'a';
  }
  bool OnTextInput(const std::u16string& text) override {
    events.push_back("text " + std::to_string(text.size()));
    return true;
  }
  std::u16string GetSelectedText() override { return u"sel"; }
  std::vector<std::string> events;
};

TEST(HostInputManagerTest, InstallsItselfAndHandsKeyChangesToTheListener) {
  EXPECT_EQ(GetInputManager(), nullptr);
  KeyTable keys;
  InputDeviceManager* previous_devices = SetInputDeviceManager(&keys);
  {
    HostInputManager input;
    EXPECT_EQ(GetInputManager(), &input);

    RecordingKeyboard keyboard;
    // The setter returns the listener it replaces, null the first time.
    EXPECT_EQ(input.SetKeyboardListener(&keyboard), nullptr);
    EXPECT_EQ(input.SetKeyboardListener(&keyboard), &keyboard) << "the same listener twice";

    // 0x80 counts as down and 0x01 alone does not, so key 14 must never appear among the events.
    keys.states[200] = 0x80;
    keys.states[14] = 0x01;  // not down
    input.PollKeys();
    input.PollKeys();  // still held: nothing new
    keys.states[200] = 0;
    input.PollKeys();
    EXPECT_TRUE(input.SendChar('a'));
    // The refused character is still recorded as "char 98": the false comes from the listener, not
    // from a filter before it.
    EXPECT_FALSE(input.SendChar('b'));
    EXPECT_EQ(keyboard.events,
              (std::vector<std::string>{"down 200", "up 200", "char 97", "char 98"}));

    input.SetKeyboardListener(nullptr);
    keys.states[200] = 0x80;
    input.PollKeys();
    EXPECT_FALSE(input.SendChar('a'));
    // Neither the poll nor the character added to the four events recorded while the listener was
    // set.
    EXPECT_EQ(keyboard.events.size(), 4u);
  }
  EXPECT_EQ(GetInputManager(), nullptr);
  SetInputDeviceManager(previous_devices);

  HostInputManager without_devices;
  without_devices.PollKeys();  // no devices: nothing to read
}

// Keys the window hands over reach the listener at once, and a poll does not report them again.
TEST(HostInputManagerTest, SendKeyReachesTheListenerOnceAndRefusesUnknownKeys) {
  KeyTable keys;
  InputDeviceManager* previous_devices = SetInputDeviceManager(&keys);
  {
    HostInputManager input;
    EXPECT_FALSE(input.SendKey(203, true)) << "no listener";
    EXPECT_FALSE(input.SendKey(203, false));
    RecordingKeyboard keyboard;
    input.SetKeyboardListener(&keyboard);
    keys.states[205] = 0x80;  // the window keeps the device's state in step
    // The manager has to remember the key as down here; otherwise the next poll would see 0x80 as
    // a change and report "down 205" a second time.
    EXPECT_TRUE(input.SendKey(205, true));
    input.PollKeys();
    keys.states[205] = 0;
    EXPECT_TRUE(input.SendKey(205, false));
    input.PollKeys();
    // One past the last valid key number, refused even though a listener is set.
    EXPECT_FALSE(input.SendKey(HostInputManager::kKeyCount, true));
    // Modifiers stay set for the keys that follow: 203 arrives with 6, while 205, sent earlier,
    // has no suffix.
    input.SetModifiers(kKeyModifierShift | kKeyModifierCtrl);
    EXPECT_TRUE(input.SendKey(203, true));
    EXPECT_TRUE(input.SendText(u"ab"));
    EXPECT_EQ(input.GetSelectedText(), u"sel");
    EXPECT_EQ(keyboard.events,
              (std::vector<std::string>{"down 205", "up 205", "down 203+6", "text 2"}));
    input.SetKeyboardListener(nullptr);
    EXPECT_FALSE(input.SendText(u"ab")) << "no listener";
    EXPECT_EQ(input.GetSelectedText(), u"");
  }
  SetInputDeviceManager(previous_devices);
}

}  // namespace
}  // namespace tsr
