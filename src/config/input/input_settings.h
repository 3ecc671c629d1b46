#pragma once
// The user's input device settings (InputDeviceUserSettingsClass): mouse speed and inversion,
// gamepad inversion, and one response profile per analogue control. A control's profile
// (InputProfileKeyClass) holds its dead zone and response curve; the gamepad profile names six
// controls, the joystick profile ten axes.

#include <cstdint>

#include "config/support/global_allocator_descriptor.h"
#include "config/support/module_settings.h"
#include "reflection/classes/base_class.h"
#include "system/core/base_item.h"

namespace tsr {

class InputDeviceUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(InputDeviceUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    uint32_t mouse_speed = kNotFound;
    uint32_t mouse_invert = kNotFound;
    uint32_t gamepad_invert = kNotFound;
    uint32_t gamepad_profile = kNotFound;
    uint32_t joystick_profile = kNotFound;
  };
  static VariableIndexes variable_index;
};

class InputProfileGamepadClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(InputProfileGamepadClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  static constexpr uint32_t kControlCount = 6;
  // LeftThumbHorizontal, LeftThumbVertical, RightThumbHorizontal, RightThumbVertical,
  // LeftTrigger, RightTrigger.
  inline static uint32_t control_index[kControlCount] = {kNotFound, kNotFound, kNotFound,
                                                         kNotFound, kNotFound, kNotFound};
};

class InputProfileJoystickClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(InputProfileJoystickClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  static constexpr uint32_t kAxisCount = 10;
  // Axis00 to Axis09.
  inline static uint32_t axis_index[kAxisCount] = {kNotFound, kNotFound, kNotFound, kNotFound,
                                                   kNotFound, kNotFound, kNotFound, kNotFound,
                                                   kNotFound, kNotFound};
};

class InputProfileKeyClass : public GlobalAllocatorDescriptor<BaseClass> {
  TSR_TYPED_ITEM(InputProfileKeyClass, BaseClass);

 public:
  using GlobalAllocatorDescriptor::GlobalAllocatorDescriptor;

  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  inline static uint32_t dead_zone_index = BaseClass::kNotFound;
  inline static uint32_t curve_index = BaseClass::kNotFound;
};

}  // namespace tsr
