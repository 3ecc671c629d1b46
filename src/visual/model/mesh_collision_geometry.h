#pragma once
// The collision side of a mesh as the visual objects hold it: a counted geometry with one
// physics layer mask per collision geometry. The physics library implements it
// (CollisionGeometry); a mesh only keeps and hands it on.

#include <cstdint>

#include "system/core/base_item.h"

namespace tsr {

class MeshCollisionGeometry : public SharedItem {
  TSR_TYPED_BASE(MeshCollisionGeometry, SharedItem);

 public:
  virtual uint32_t GetGeomCount() const = 0;
  // The layer mask of geometry i; i must be below GetGeomCount().
  virtual uint32_t GetLayerMask(uint32_t i) const = 0;
};

}  // namespace tsr
