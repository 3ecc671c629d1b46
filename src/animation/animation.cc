/*
 * Keeps the frame count it is built with; no setter changes it afterwards.
 */
#include "animation/animation.h"

namespace tsr {

Animation::Animation(uint32_t frame_count) : frame_count_(frame_count) {}

}  // namespace tsr
