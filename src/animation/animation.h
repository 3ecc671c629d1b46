#pragma once
// Animation: an animation resource as the script API sees it: its frame count.

#include <cstdint>

#include "entity/resources/resource_object.h"

namespace tsr {

class Animation : public ResourceObject {
  TSR_TYPED_ITEM(Animation, ResourceObject);

 public:
  explicit Animation(uint32_t frame_count);

  uint32_t GetFrameCount() const { return frame_count_; }

 private:
  uint32_t frame_count_;
};

}  // namespace tsr
