/*
 * Sets key, button and mouse state straight through public fields, then reads it back through the
 * getters. Key clears and virtual keyboard requests are found in public vectors afterwards. The
 * last test covers the global manager pointer, which it expects to be null at the start and sets
 * back to null, since the managers it installs live on its stack.
 */
#include "platform/input/recording_input_device_manager.h"

#include <gtest/gtest.h>

namespace tsr {
namespace {

TEST(RecordingInputDeviceManagerTest, AnswersFromItsStatesAndRecordsClearedKeys) {
  RecordingInputDeviceManager input;
  input.key_states[30] = 0x180;
  input.mouse_buttons = {1, 0, 1};
  input.mouse_x = 10;
  input.mouse_y = -4;
  input.mouse_wheel = 3;

  EXPECT_EQ(input.GetKeyState(30, 0), 0x180u);
  EXPECT_EQ(input.GetKeyState(31, 0), 0u);
  input.ClearKey(30);
  // Key 99 was never set, yet its clear is logged too: cleared_keys holds the requests in call
  // order, not just those that changed a state.
  input.ClearKey(99);
  EXPECT_EQ(input.GetKeyState(30, 0), 0u);
  EXPECT_EQ(input.cleared_keys, (std::vector<uint32_t>{30, 99}));

  EXPECT_EQ(input.GetMouseButtonState(0), 1);
  EXPECT_EQ(input.GetMouseButtonState(1), 0);
  EXPECT_EQ(input.GetMouseButtonState(2), 1);
  // Three buttons were set, so index 3 lies past the end and has to read as 0.
  EXPECT_EQ(input.GetMouseButtonState(3), 0);
  int32_t x = 0;
  int32_t y = 0;
  int32_t wheel = 0;
  input.GetMousePosition(x, y, wheel);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, -4);
  EXPECT_EQ(wheel, 3);
}

TEST(RecordingInputDeviceManagerTest, RecordsVirtualKeyboardRequests) {
  RecordingInputDeviceManager input;
  InputDeviceManager& devices = input;
  devices.ShowVirtualKeyboard(u"Name", u"Who", u"hunter2", true);
  ASSERT_EQ(input.virtual_keyboards.size(), 1u);
  EXPECT_EQ(input.virtual_keyboards[0].title, u"Name");
  EXPECT_EQ(input.virtual_keyboards[0].description, u"Who");
  EXPECT_EQ(input.virtual_keyboards[0].text, u"hunter2");
  EXPECT_TRUE(input.virtual_keyboards[0].obfuscated);
}

TEST(RecordingInputDeviceManagerTest, InstallingReturnsThePreviousManager) {
  RecordingInputDeviceManager first;
  RecordingInputDeviceManager second;
  EXPECT_EQ(GetInputDeviceManager(), nullptr);
  EXPECT_EQ(SetInputDeviceManager(&first), nullptr);
  EXPECT_EQ(SetInputDeviceManager(&second), &first);
  EXPECT_EQ(GetInputDeviceManager(), &second);
  EXPECT_EQ(SetInputDeviceManager(nullptr), &second);
  EXPECT_EQ(GetInputDeviceManager(), nullptr);
}

}  // namespace
}  // namespace tsr
