#pragma once
// The block a voice shares with the game side. The spin word guards the 16 bytes after it: the
// voice's activity (zero: nothing left to play; a generator starts at this position), buffers
// the game has submitted that the voice has not taken yet, and buffers the voice holds.

#include <cstdint>

#include "system/threads/spin_lock.h"

namespace tsr {

struct VoiceStatus {
  uint32_t unused = 0;
  SpinLock lock;
  uint64_t activity = 0;
  uint32_t buffers_in_flight = 0;
  uint32_t buffers_queued = 0;
};
static_assert(sizeof(VoiceStatus) == 24);

// The guarded 16 bytes as one copy.
struct VoiceStatusCounts {
  uint64_t activity;
  uint32_t buffers_in_flight;
  uint32_t buffers_queued;
};

}  // namespace tsr
