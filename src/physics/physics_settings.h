#pragma once
// The physics settings as the layer-mask test needs them: how many collision layers the
// project defines. Without settings 32 layers are taken.

#include <cstdint>

#include "physics/surface_properties.h"
#include "system/core/ref_count.h"

namespace tsr {

class PhysicsSettings {
 public:
  // More than 32 layers do not fit a mask and count as 32.
  explicit PhysicsSettings(uint32_t layer_count);

  uint32_t GetLayerCount() const { return layer_count_; }

  // True for a mask no collision can use: zero, all ones, the mask of every defined layer,
  // or one with a bit at or beyond the defined layers. Asks the current settings.
  static bool IsUnusableLayerMask(uint32_t mask);

  // The settings in use; null when the project has none.
  static const PhysicsSettings* Get();
  static void Set(const PhysicsSettings* settings);

  // The surface of hits that name none (mesh traces start from it). The
  // process keeps it alive: a caller may drop the reference and keep the
  // pointer.
  static RefPtr<SurfaceProperties> GetDefaultSurfaceProperties();

 private:
  uint32_t layer_count_;
};

}  // namespace tsr
