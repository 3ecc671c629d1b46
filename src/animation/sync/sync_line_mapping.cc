// Mapping between sync phases and animation times along a line's events.
#include <algorithm>
#include <cmath>

#include "animation/resource/anim_data.h"
#include "animation/sync/anim_sync_table.h"

namespace tsr {
namespace {

constexpr uint32_t kNone = kNoAnimEvent;

// From the start event (or the animation's start) to the first end event after it.
float Interpolate(const AnimData& data, bool has_start, int32_t start_id, int32_t end_id, float t) {
  // With has_start false the span begins at time 0. When the start event is missing, position
  // becomes count, which skips the search for the end event as well, so t then spreads over the
  // whole animation from 0 to data.length. A missing end event alone keeps the found start and
  // ends at data.length.
  const auto* events = data.events.data();
  const auto count = static_cast<uint32_t>(data.events.size());
  float start = 0.0f;
  uint32_t position = 0;
  if (has_start && count > 0) {
    const uint32_t found = FindAnimEvent(events, count, start_id);
    position = found == kNone ? count : found + 1;
    if (found != kNone) start = events[found].time;
  }
  float end = data.length;
  if (position < count) {
    const uint32_t found = FindAnimEvent(events, count, end_id, position);
    if (found != kNone) end = events[found].time;
  }
  return start + (end - start) * t;
}

}  // namespace

float AnimData::SyncPhaseToTime(const AnimSyncLine* line, float phase) const {
  // NaN counts as phase 1, since clamp would pass it through. Phase 1 returns the length at once,
  // so the last division below is not reached with a last point at 1.
  const float p = std::isnan(phase) ? 1.0f : std::clamp(phase, 0.0f, 1.0f);
  if (line == nullptr || line->pointCount == 0 || p == 1.0f) return length * p;
  const uint32_t n = line->pointCount;
  const float* pos = line->positions;
  const int32_t* ev = line->eventIds;
  // With points at 0.25 and 0.75, their events at 0.4 and 1.6 s and a length of 2 s, phase 0.5
  // lies halfway between the points and gives 0.4 + 1.2 * 0.5 = 1.0 s. Being below pos[0] also
  // proves that pos[0] is not zero.
  if (p < pos[0]) return Interpolate(*this, false, 0, ev[0], p / pos[0]);
  for (uint32_t i = 1; i < n; ++i) {
    if (p < pos[i]) {
      return Interpolate(*this, true, ev[i - 1], ev[i], (p - pos[i - 1]) / (pos[i] - pos[i - 1]));
    }
  }
  const uint32_t last =
      FindAnimEvent(events.data(), static_cast<uint32_t>(events.size()), ev[n - 1]);
  const float start = last == kNone ? 0.0f : events[last].time;
  return start + (length - start) * (p - pos[n - 1]) / (1.0f - pos[n - 1]);
}

float AnimData::SyncTimeToPhase(const AnimSyncLine* line, float time) const {
  if (line == nullptr || line->pointCount == 0) {
    // Without a usable line the phase is plain time over length, the counterpart of length * p in
    // SyncPhaseToTime.
    return length > 0.0f ? std::clamp(time / length, 0.0f, 1.0f) : 0.0f;
  }
  const auto count = static_cast<uint32_t>(events.size());
  const uint32_t n = line->pointCount;
  const float* pos = line->positions;
  uint32_t previous = FindAnimEvent(events.data(), count, line->eventIds[0]);
  if (previous == kNone) return 0.0f;
  const float first = events[previous].time;
  if (time < first) return first > 0.0f ? time * pos[0] / first : 0.0f;
  for (uint32_t k = 1; k < n; ++k) {
    // The search resumes after the previous match, so the events must occur in the line's order;
    // one that is missing there makes the phase 0.
    const uint32_t found = FindAnimEvent(events.data(), count, line->eventIds[k], previous + 1);
    if (found == kNone) return 0.0f;
    const float c = events[found].time;
    if (time < c) {
      const float d = events[previous].time;
      if (c <= d) return pos[k - 1];
      // In the same example 1.0 s gives 0.25 + 0.6 * 0.5 / 1.2 = 0.5, the phase it came from.
      return pos[k - 1] + (std::min(std::max(time, d), c) - d) * (pos[k] - pos[k - 1]) / (c - d);
    }
    previous = found;
  }
  const float d = events[previous].time;
  if (length <= d) return pos[n - 1];
  // Past the last event the phase climbs to 1 at the animation's end, and min holds it there for
  // later times.
  return pos[n - 1] +
         (std::min(std::max(time, d), length) - d) * (1.0f - pos[n - 1]) / (length - d);
}

uint32_t CountSyncEventOccurrences(const AnimDataEvent* events, uint32_t count,
                                   const AnimSyncLine& line) {
  if (line.pointCount == 0) return 0;
  uint32_t occurrences = 0;
  for (uint32_t i = 0; i < count; ++i) occurrences += events[i].name == line.eventIds[0];
  return occurrences;
}

// Finds the segment the phase lies in, then the pair of events that bound it in the wanted cycle.
// The search counts state.cycle down to 0, so the caller has to set it again before another call.
float SyncLineLocateSegment(SyncLineState& state) {
  const AnimSyncLine* line = state.line;
  if (line == nullptr || line->pointCount == 0) return kSyncLocateFailed;
  const uint32_t n = line->pointCount;
  const float* pos = line->positions;
  const float p = state.phase;
  // From the last point on, the segment ends at the first event of the following cycle, so the end
  // event is sought one cycle further, wrapping to 0 after the last.
  if (p >= pos[n - 1] && ++state.cycle == state.cycles) state.cycle = 0;
  uint32_t segment = n - 1;
  uint32_t next = 0;
  float t;
  // Points at exactly 0 and 1 give the segment over the cycle's end no width: its start.
  const float over_end = pos[0] + 1.0f - pos[n - 1];
  // The segment over the cycle's end has a part on either side. With points at 0.25 and 0.75 it is
  // 0.5 wide: phase 0.875 gives t = 0.25, and phase 0.1 gives 0.35 / 0.5 = 0.7.
  if (p < pos[0]) {
    t = over_end > 0.0f ? (p - (pos[n - 1] - 1.0f)) / over_end : 0.0f;
  } else {
    uint32_t i = 1;
    while (i < n && !(p < pos[i])) ++i;
    if (i < n) {
      segment = i - 1;
      next = i;
      t = (p - pos[i - 1]) / (pos[i] - pos[i - 1]);
    } else {
      t = over_end > 0.0f ? (p - pos[n - 1]) / over_end : 0.0f;
    }
  }
  const int32_t start_id = line->eventIds[segment];
  const int32_t end_id = line->eventIds[next];
  const uint32_t count = state.eventCount;
  const AnimDataEvent* events = state.events;
  if (events == nullptr || count == 0) return kSyncLocateFailed;
  const uint32_t first = FindAnimEvent(events, count, line->eventIds[0]);
  if (first == kNone) return kSyncLocateFailed;
  uint32_t end = kNone;
  for (uint32_t k = 0; k < count && end == kNone; ++k) {
    // Counting starts at the first point's first event and goes round, so events ahead of it in
    // the animation belong to the last cycle.
    const uint32_t at = (first + k) % count;
    if (events[at].name != end_id) continue;
    if (state.cycle > 0) {
      --state.cycle;
    } else {
      end = at;
    }
  }
  if (end == kNone) return kSyncLocateFailed;
  uint32_t start = kNone;
  for (uint32_t k = 1; k < count && start == kNone; ++k) {
    // Walks back from the end event to the nearest start event; adding count keeps the unsigned
    // index from going below zero.
    const uint32_t at = (end + count - k) % count;
    if (events[at].name == start_id) start = at;
  }
  if (start == kNone) return kSyncLocateFailed;
  state.segmentPoint = segment;
  state.nextPoint = next;
  state.startEvent = start;
  state.endEvent = end;
  state.startTime = events[start].time;
  state.endTime = events[end].time;
  if (start < end) return state.startTime + (state.endTime - state.startTime) * t;
  // The segment runs over the end of the animation.
  const float shifted = state.startTime - state.length;
  // With the start at 1.6 s, the end at 0.4 s and a length of 2 s, shifted is -0.4. For t = 0.25,
  // r is -0.2, so 1.8 s is returned and endTime becomes 2.4. Either way startTime and endTime end
  // up in the time frame of the result, which SyncLinePhaseAtTime relies on.
  const float r = shifted + (state.endTime - shifted) * t;
  if (r >= 0.0f) {
    state.startTime = shifted;
    return r;
  }
  state.endTime += state.length;
  return state.length + r;
}

// Needs a segment located by SyncLineLocateSegment and walks it forward until it holds the time.
// The segment fields move along, but cumulativePhase and phase do not, so the caller must bring
// both up to date before the next call.
float SyncLinePhaseAtTime(SyncLineState& state, float time) {
  const AnimSyncLine* line = state.line;
  if (line == nullptr || line->pointCount == 0 || state.events == nullptr ||
      state.eventCount == 0 || !(state.length > 0.0f)) {
    return kSyncPhaseFailed;
  }
  const uint32_t n = line->pointCount;
  const float* pos = line->positions;
  const uint32_t count = state.eventCount;
  // base is the cycle of the segment's end point, hence one more when the phase has passed the
  // last point.
  float base = std::floor(state.cumulativePhase) + (state.phase >= pos[n - 1] ? 1.0f : 0.0f);
  float x = time;
  if (x >= state.length && x >= state.endTime) {
    // Only endTime moves back with x. startTime may stay behind, because x is still at or past
    // endTime and the loop below sets startTime anew.
    state.endTime -= state.length;
    x -= state.length;
  }
  if (x < -state.length) return kSyncPhaseFailed;
  // Each turn passes one event; a time many lengths ahead is refused rather than walked.
  for (uint32_t steps = 0; x >= state.endTime; ++steps) {
    if (steps > 4 * count + 2 * n) return kSyncPhaseFailed;
    state.segmentPoint = state.nextPoint;
    // Reaching point 0 again means the segment ends in the next cycle. In a line of one point this
    // happens at every step.
    if (++state.nextPoint == n) {
      state.nextPoint = 0;
      base += 1.0f;
    }
    state.startEvent = state.endEvent;
    // The new segment starts where the old one ended, in the time frame x is in: a wrap over
    // the animation's end moves both back one length.
    float start_time = state.endTime;
    for (;;) {
      if (++state.endEvent >= count) {
        x -= state.length;
        start_time -= state.length;
        state.endEvent = 0;
      }
      // The name is tested before the full-circle check, so a lone event can serve as both start
      // and end of a segment one length long.
      if (state.events[state.endEvent].name == line->eventIds[state.nextPoint]) break;
      if (state.endEvent == state.startEvent) return kSyncPhaseFailed;
    }
    state.startTime = start_time;
    state.endTime = state.events[state.endEvent].time;
    if (x < -state.length) return kSyncPhaseFailed;
  }
  const float span = state.endTime - state.startTime;
  const float t = span > 0.0f ? (x - state.startTime) / span : 0.0f;
  float a = pos[state.segmentPoint];
  // A segment over the cycle's end starts in the cycle before base. For cumulative phase 3.875
  // base is 4 and a is 0.75 - 1 = -0.25, so t = 0.25 gives 4 - 0.25 + 0.5 * 0.25 = 3.875 again.
  // The comparison includes equality for lines of one point, where both indices are 0.
  if (state.segmentPoint >= state.nextPoint) a -= 1.0f;
  return base + a + (pos[state.nextPoint] - a) * t;
}

}  // namespace tsr
