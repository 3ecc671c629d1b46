#pragma once
// Animation: an animation resource. Scripts see its frame count; the graph plays its AnimData.

#include <cstdint>

#include "animation/resource/anim_data.h"
#include "entity/resources/resource_object.h"

namespace tsr {

class Animation : public ResourceObject {
  TSR_TYPED_ITEM(Animation, ResourceObject);

 public:
  explicit Animation(uint32_t frame_count = 0);

  uint32_t GetFrameCount() const { return frame_count_; }
  AnimData& GetData() { return data_; }
  const AnimData& GetData() const { return data_; }

 private:
  uint32_t frame_count_;
  AnimData data_;
};

}  // namespace tsr
