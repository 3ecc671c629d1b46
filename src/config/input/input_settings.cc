/*
 * Declares the variables of the input settings and of the profiles they refer to. The settings
 * name a gamepad and a joystick profile by class name, and those two name an InputProfileKey for
 * each control, which holds the dead zone and curve. Each class passes a static table to
 * RegisterConfigVariables, and the registered indexes land in static members that all descriptors
 * of the class share.
 */
#include "config/input/input_settings.h"

#include "config/support/config_variable_table.h"

namespace tsr {

// Covers the three descriptors built on GlobalAllocatorDescriptor; a member that makes one of them
// too large stops the build here.
static_assert(sizeof(InputProfileGamepadClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(InputProfileJoystickClass) <= ISmallBlockAllocator::kMaxBlockSize &&
                  sizeof(InputProfileKeyClass) <= ISmallBlockAllocator::kMaxBlockSize,
              "the GlobalAllocator serves blocks of up to 640 bytes");

namespace {

// A control of a device profile: the profile of one analogue input.
constexpr ConfigVariable KeyProfile(const char* name, uint32_t* index) {
  // The class is given as text and resolved when the row is declared, so "InputProfileKey" must
  // match the registered name.
  return {.type = VariableType::kObject,
          .name = name,
          .editor_kind = "object",
          .object_class = "InputProfileKey",
          .index = index};
}

}  // namespace

InputDeviceUserSettingsClass::VariableIndexes InputDeviceUserSettingsClass::variable_index;

void InputDeviceUserSettingsClass::RegisterVariables(ClassRegistry* registry,
                                                     const BaseClass* parent) {
  VariableIndexes& at = variable_index;
  // The table is built once and keeps these addresses, which is sound because they point into the
  // static variable_index, not into a local.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kVector2,
       .name = "MouseSpeed",
       .default_text = "100 100",
       .editor_kind = "editbox",
       .index = &at.mouse_speed},
      {.type = VariableType::kBoolean,
       .name = "MouseInvert",
       .default_text = "0",
       .editor_kind = "checkbox",
       .index = &at.mouse_invert},
      {.type = VariableType::kBoolean,
       .name = "GamepadInvert",
       .default_text = "0",
       .editor_kind = "checkbox",
       .index = &at.gamepad_invert},
      {.type = VariableType::kObject,
       .name = "GamepadProfile",
       .editor_kind = "object",
       .object_class = "InputProfileGamepad",
       .index = &at.gamepad_profile},
      {.type = VariableType::kObject,
       .name = "JoystickProfile",
       .editor_kind = "object",
       .object_class = "InputProfileJoystick",
       .index = &at.joystick_profile},
  };
  // The base must be named, as it is not deduced from *this: left out, it would default to
  // BaseClass and the variables of ModuleUserSettingsClass would not be registered first.
  RegisterConfigVariables<ModuleUserSettingsClass>(*this, registry, parent, kRows,
                                                   &FindObjectClass);
}

void InputProfileGamepadClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  uint32_t* at = control_index;
  // Each name is tied to its slot by hand, so the order must stay that of control_index:
  // "LeftTrigger" fills slot 4.
  static const ConfigVariable kRows[] = {
      KeyProfile("LeftThumbHorizontal", &at[0]),  KeyProfile("LeftThumbVertical", &at[1]),
      KeyProfile("RightThumbHorizontal", &at[2]), KeyProfile("RightThumbVertical", &at[3]),
      KeyProfile("LeftTrigger", &at[4]),          KeyProfile("RightTrigger", &at[5]),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void InputProfileJoystickClass::RegisterVariables(ClassRegistry* registry,
                                                  const BaseClass* parent) {
  uint32_t* at = axis_index;
  // The number in the name is the slot: "Axis03" fills axis_index[3]. The last slot is 9, so
  // another axis needs a larger kAxisCount first.
  static const ConfigVariable kRows[] = {
      KeyProfile("Axis00", &at[0]), KeyProfile("Axis01", &at[1]), KeyProfile("Axis02", &at[2]),
      KeyProfile("Axis03", &at[3]), KeyProfile("Axis04", &at[4]), KeyProfile("Axis05", &at[5]),
      KeyProfile("Axis06", &at[6]), KeyProfile("Axis07", &at[7]), KeyProfile("Axis08", &at[8]),
      KeyProfile("Axis09", &at[9]),
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

void InputProfileKeyClass::RegisterVariables(ClassRegistry* registry, const BaseClass* parent) {
  // The default dead zone of 0.21 lies within the slider's range. Curve names no default, so its
  // default_text stays null, which is not the same as an empty text.
  static const ConfigVariable kRows[] = {
      {.type = VariableType::kScalar,
       .name = "DeadZone",
       .default_text = "0.21",
       .editor_kind = "slider",
       .range_text = "0.0 0.4 0.1",
       .index = &dead_zone_index},
      {.type = VariableType::kVector2Array,
       .name = "Curve",
       .editor_kind = "graphDialog",
       .index = &curve_index},
  };
  RegisterConfigVariables(*this, registry, parent, kRows, &FindObjectClass);
}

}  // namespace tsr
