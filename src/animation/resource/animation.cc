/*
 * Stores the frame count; the AnimData starts without tracks or keys.
 */
#include "animation/resource/animation.h"

namespace tsr {

Animation::Animation(uint32_t frame_count) : frame_count_(frame_count) {}

}  // namespace tsr
