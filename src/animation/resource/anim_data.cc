#include "animation/resource/anim_data.h"

#include <limits>

namespace tsr {

uint16_t AnimData::TrackCount() const {
  // A count past the 16-bit field would wrap to a small one; saturate instead.
  constexpr size_t kMax = std::numeric_limits<uint16_t>::max();
  return static_cast<uint16_t>(tracks.size() > kMax ? kMax : tracks.size());
}

uint32_t AnimData::KeyCount() const {
  uint64_t keys = 0;
  for (const AnimBoneTrack& track : tracks) keys += track.keys.size();
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(keys > kMax ? kMax : keys);
}

}  // namespace tsr
