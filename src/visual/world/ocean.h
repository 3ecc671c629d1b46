#pragma once
// Ocean: the world's ocean, a flat surface at its base height with no wave displacement, drawn
// by the cameras whose bit is set in its camera mask.

#include <cstdint>

namespace tsr {

class Ocean {
 public:
  explicit Ocean(float base_height) : base_height_(base_height) {}

  float GetBaseHeight() const { return base_height_; }
  // The surface height at (x, z); `displacement`, when given, receives the horizontal offset of
  // the surface point (none: the surface is flat).
  float GetHeight(float x, float z, float* displacement) const;

  uint32_t GetCameraMask() const { return camera_mask_; }
  void SetCameraMask(uint32_t mask) { camera_mask_ = mask; }

 private:
  float base_height_;
  uint32_t camera_mask_ = 0xFFFFFFFFu;
};

}  // namespace tsr
