/*
 * Works on the local time of one animation and on the packed references that name animations. Both
 * functions hand results back through reference parameters. ResolveAnimation completes a reference
 * before it asks the template for a slot, so the caller gets the completed reference even when the
 * slot lookup fails.
 */
#include "animation/events/anim_time.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "animation/animset/anim_set_instance.h"

namespace tsr {

void AdvanceAnimTime(bool looping, float length, float& time, float& previous, float& remaining) {
  if (looping) {
    // fmod by 0 would make the time NaN, which then spreads through every later step.
    time = length > 0.0f && std::isfinite(time) ? std::fmod(std::max(time, 0.0f), length) : 0.0f;
    previous = std::max(previous, 0.0f);
    remaining = FLT_MAX;
    return;
  }
  // The step is taken before clamping so that previous keeps its distance: with length 1, time 1.2
  // and previous 0.9, time becomes 1 and previous 0.7.
  const float step = time - previous;
  time = std::max(std::min(time, length), 0.0f);
  previous = std::max(std::min(time - step, length), 0.0f);
  remaining = length - time;
}

AnimData* ResolveAnimation(int32_t reference, const AnimSetInstance& instance,
                           const uint32_t* group_columns, uint32_t group_column_count,
                           int32_t& resolved, int32_t& flat_index) {
  resolved = reference;
  flat_index = -1;
  if (reference == -1 || instance.GetTemplate() == nullptr) return nullptr;
  auto bits = static_cast<uint32_t>(reference);
  if ((bits & kAnimRefColumnGiven) == 0) {
    const uint32_t group = bits >> 24;
    const uint32_t column = group < group_column_count && group_columns ? group_columns[group] : 0;
    // Byte 2 takes the column with its top bit set: 0x02000005 with column 3 for group 2 becomes
    // 0x02830005.
    bits = (bits & 0xFF00FFFFu) | ((column | 0x80u) & 0xFFu) << 16;
    resolved = static_cast<int32_t>(bits);
  }
  // An instance made for another template may not have this slot: nothing is read past it.
  const int64_t flat = instance.GetTemplate()->FlatIndex(resolved);
  if (flat < 0) return nullptr;
  flat_index = static_cast<int32_t>(flat);
  return instance.GetAnimation(static_cast<uint32_t>(flat));
}

void PackProcTransformFlags(uint8_t& out, uint32_t a, uint32_t b, uint32_t c) {
  out = static_cast<uint8_t>((b << 6) | ((c << 3) & 0x38) | (a & 7));
}

}  // namespace tsr
