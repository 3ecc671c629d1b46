#pragma once
// Animation time: advancing a looping or clamped animation's local time, and picking the
// animation a packed source reference names in an instance.

#include <cstdint>

#include "animation/resource/anim_data.h"

namespace tsr {

class AnimSetInstance;

// Looping: time wraps into [0, length) (0 for a length that is not positive), previous is
// kept at 0 or above and nothing remains. Clamped: time is held to [0, length], previous moves
// by the same step and is held too, and remaining is what is left to the end.
void AdvanceAnimTime(bool looping, float length, float& time, float& previous, float& remaining);

// The animation of a packed reference; a reference without its column takes the group's
// current column from `group_columns` (`group_column_count` entries; 0 past them). Null for -1
// and for a reference outside the instance's template.
AnimData* ResolveAnimation(int32_t reference, const AnimSetInstance& instance,
                           const uint32_t* group_columns, uint32_t group_column_count,
                           int32_t& resolved, int32_t& flat_index);

// (b << 6) | ((c << 3) & 0x38) | (a & 7).
void PackProcTransformFlags(uint8_t& out, uint32_t a, uint32_t b, uint32_t c);

}  // namespace tsr
