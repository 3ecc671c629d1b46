#pragma once
// AnimData: the playable content of one animation: its length, its events sorted by time and
// one key track per animated bone. Source nodes sample it through the pose executor.

#include <cstdint>
#include <vector>

#include "system/math/math_types.h"

namespace tsr {

struct AnimEvalOutput;

// An event of an animation (and the head of a transition event).
struct AnimDataEvent {
  int32_t name = -1;  // name id
  float time = 0.0f;
  float duration = 0.0f;
  int32_t text = -1;  // name id of the user text
  int32_t value = 0;
  uint8_t mainPathOnly = 0;
  uint8_t unused[3] = {};
  uint32_t unused_word = 0;
};
static_assert(sizeof(AnimDataEvent) == 28);

// One local bone pose at a key time.
struct AnimBoneKey {
  float time = 0.0f;
  Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 position{0.0f, 0.0f, 0.0f};
};

// The keys of one bone, sorted by time.
struct AnimBoneTrack {
  uint16_t bone = 0;
  std::vector<AnimBoneKey> keys;
};

struct AnimSyncLine;

inline constexpr uint32_t kNoAnimEvent = UINT32_MAX;
// The index of the first of `count` events (in time order) named `name` at or after `from`;
// kNoAnimEvent when there is none.
uint32_t FindAnimEvent(const AnimDataEvent* events, uint32_t count, int32_t name,
                       uint32_t from = 0);

struct AnimData {
  float length = 0.0f;
  std::vector<AnimDataEvent> events;
  std::vector<AnimBoneTrack> tracks;

  // The two size counts a playable animation has above zero.
  uint16_t TrackCount() const;
  uint32_t KeyCount() const;

  // Adds the events that fall into the step from `previous` to `now` (a looping step may wrap
  // past the length once) to the output, times relative to the step's start. A full list drops
  // the rest with one error line.
  void CollectEvents(float previous, float now, AnimEvalOutput& output, bool main_path,
                     bool keep) const;
  // The time of the first event of that name (0 when none) and of the last (the length when
  // none).
  float FirstEventTime(int32_t name) const;
  float LastEventTime(int32_t name) const;
  // The time at a sync phase (0 to 1) of the line, and the phase at a time; without a line the
  // phase is the fraction of the length.
  float SyncPhaseToTime(const AnimSyncLine* line, float phase) const;
  float SyncTimeToPhase(const AnimSyncLine* line, float time) const;
};

}  // namespace tsr
