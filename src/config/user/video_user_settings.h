#pragma once
// The user's video settings (VideoUserSettingsClass): window and console
// placement, resolution and its super-sampled size, frame limits,
// anti-aliasing, shadow and environment quality and picture adjustments.
// Other code reads a container's values through the variable indexes kept
// here (the screenshot's super-sampled size, the overall setting preset).

#include <cstdint>

#include "config/support/module_settings.h"
#include "system/core/base_item.h"

namespace tsr {

class VideoUserSettingsClass : public ModuleUserSettingsClass {
  TSR_TYPED_ITEM(VideoUserSettingsClass, ModuleUserSettingsClass);

 public:
  using ModuleUserSettingsClass::ModuleUserSettingsClass;

  bool IsAbstract() const override { return false; }
  void RegisterVariables(ClassRegistry* registry, const BaseClass* parent) override;

  // The registered index of each variable, kNotFound before registration.
  struct VariableIndexes {
    uint32_t frames_limit = kNotFound;
    uint32_t max_fps = kNotFound;
    uint32_t window_mode = kNotFound;
    uint32_t screen_width = kNotFound;
    uint32_t screen_height = kNotFound;
    uint32_t resolution_scale = kNotFound;
    uint32_t super_width = kNotFound;
    uint32_t super_height = kNotFound;
    uint32_t window_pos_x = kNotFound;
    uint32_t window_pos_y = kNotFound;
    uint32_t console_mode = kNotFound;
    uint32_t console_width = kNotFound;
    uint32_t console_height = kNotFound;
    uint32_t console_pos_x = kNotFound;
    uint32_t console_pos_y = kNotFound;
    uint32_t vsynch = kNotFound;
    uint32_t depth_format = kNotFound;
    uint32_t square_pixel = kNotFound;
    uint32_t ratio_3d = kNotFound;
    uint32_t fsaa = kNotFound;
    uint32_t render_format = kNotFound;
    uint32_t distant_shadows_quality = kNotFound;
    uint32_t environment_quality = kNotFound;
    uint32_t gamma = kNotFound;
    uint32_t contrast = kNotFound;
    uint32_t brightness = kNotFound;
    uint32_t adapter = kNotFound;
    uint32_t device = kNotFound;
    uint32_t atoc = kNotFound;
    uint32_t generate_shaders = kNotFound;
    uint32_t fsr_enabled = kNotFound;
  };
  static VariableIndexes variable_index;
};

}  // namespace tsr
