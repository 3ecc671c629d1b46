#pragma once
// Sync tables keep animations of different lengths in step: a line names a sequence of
// animation events with their positions in one cycle, and an animation that carries those
// events is driven by a phase instead of its own time, piecewise linearly from event to event.

#include <cfloat>
#include <cstdint>
#include <vector>

namespace tsr {

class AnimCompileContext;
class BaseContainer;
struct AnimData;
struct AnimDataEvent;

inline constexpr uint32_t kAnimSyncLinePoints = 8;
// Lines of one table: a file gives the count.
inline constexpr uint32_t kAnimMaxSyncLines = 4096;

// Positions rise strictly within 0 to 1 and there is at least one point: the builder refuses
// any other line, as the mapping divides by the distance between points.
struct AnimSyncLine {
  int32_t nameId = -1;
  int32_t eventIds[kAnimSyncLinePoints] = {};
  float positions[kAnimSyncLinePoints] = {};
  uint32_t pointCount = 0;
};

struct AnimSyncTable {
  std::vector<AnimSyncLine> lines;

  // The first line of that name, -1 when none.
  int32_t FindLine(int32_t name_id) const;
};

// Compiles an AnimSrcSyncTable; false, with the errors in the context, for a malformed line.
bool BuildAnimSyncTable(const BaseContainer& source, AnimSyncTable& out,
                        AnimCompileContext& context);

// What a by-cycles sync follows from update to update; filled by the caller.
struct SyncLineState {
  uint32_t cycles = 0;
  float length = 0.0f;
  float cumulativePhase = 0.0f;
  float phase = 0.0f;
  uint32_t cycle = 0;
  const AnimSyncLine* line = nullptr;
  const AnimDataEvent* events = nullptr;
  uint32_t eventCount = 0;
  uint32_t startEvent = 0;
  uint32_t endEvent = 0;
  float startTime = 0.0f;
  float endTime = 0.0f;
  uint32_t segmentPoint = 0;
  uint32_t nextPoint = 0;
};

inline constexpr float kSyncLocateFailed = -FLT_MAX;
inline constexpr float kSyncPhaseFailed = FLT_MAX;

// How many cycles of the line the events hold: the occurrences of its first point's event.
uint32_t CountSyncEventOccurrences(const AnimDataEvent* events, uint32_t count,
                                   const AnimSyncLine& line);
// The animation time of the state's phase; kSyncLocateFailed when the events are missing.
float SyncLineLocateSegment(SyncLineState& state);
// The cumulative phase at `time`, continuing from the located segment; kSyncPhaseFailed when
// the events are missing.
float SyncLinePhaseAtTime(SyncLineState& state, float time);

}  // namespace tsr
