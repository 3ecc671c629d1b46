/*
 * Looks up a command's size in a table indexed by type; types 0, 28 and those past the table give
 * 0.
 */
#include "animation/stream/anim_command_type.h"

namespace tsr {

uint32_t AnimCommandSize(uint8_t type) {
  static constexpr uint8_t kSizes[kAnimCommandTypeLimit] = {
      0,  8,   40, 40, 40, 16, 12, 12, 12, 16, 8,  12, 12, 56, 64,
      64, 144, 16, 32, 40, 32, 56, 32, 32, 48, 24, 24, 24, 0,  12};
  return type < kAnimCommandTypeLimit ? kSizes[type] : 0;
}

}  // namespace tsr
