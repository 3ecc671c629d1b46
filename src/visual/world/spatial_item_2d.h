#pragma once
// SpatialItem2D: the base of what the world indexes over the ground plane (x columns, z order),
// as the water grid does the water bodies; destroyed through it.

namespace tsr {

class SpatialItem2D {
 public:
  SpatialItem2D() = default;
  SpatialItem2D(const SpatialItem2D&) = delete;
  SpatialItem2D& operator=(const SpatialItem2D&) = delete;
  virtual ~SpatialItem2D() = default;
};

}  // namespace tsr
