#pragma once
// The collision side of a mesh: one physics layer mask per collision geometry.

#include <cstdint>
#include <utility>
#include <vector>

namespace tsr {

class MeshCollisionGeometry {
 public:
  MeshCollisionGeometry() = default;
  explicit MeshCollisionGeometry(std::vector<uint32_t> layer_masks)
      : layer_masks_(std::move(layer_masks)) {}

  uint32_t GetGeomCount() const { return static_cast<uint32_t>(layer_masks_.size()); }
  // The layer mask of geometry i; i must be below GetGeomCount().
  uint32_t GetLayerMask(uint32_t i) const { return layer_masks_[i]; }

 private:
  std::vector<uint32_t> layer_masks_;
};

}  // namespace tsr
