// The events of an animation: collecting those a time step covers, and looking up their times.
#include <cstddef>

#include "animation/names/anim_system.h"
#include "animation/resource/anim_data.h"
#include "animation/runtime/anim_eval_output.h"
#include "system/log/log.h"

namespace tsr {
namespace {

class EventCollector {
 public:
  EventCollector(float step, AnimEvalOutput& output, bool main_path, bool keep)
      : step_(step), output_(output), main_path_(main_path), keep_(keep) {}

  // Adds the event with times relative to `origin`; false once the list was found full.
  bool Add(const AnimDataEvent& event, float origin) {
    if (full_) return false;
    if (output_.AddEvent(event, event.time - origin, event.time + event.duration - origin,
                         main_path_, keep_)) {
      return true;
    }
    full_ = true;
    const char* text = AnimNameText(event.text);
    LogPrintf(ERROR, ANIMATION, "Event storage is full. dt:%f, evt: %s %s %d", step_,
              AnimNameText(event.name) ? AnimNameText(event.name) : "", text ? text : "",
              event.value);
    return false;
  }

 private:
  float step_;
  AnimEvalOutput& output_;
  bool main_path_;
  bool keep_;
  bool full_ = false;
};

}  // namespace

void AnimData::CollectEvents(float previous, float now, AnimEvalOutput& output, bool main_path,
                             bool keep) const {
  const float length = this->length;
  EventCollector collector(now - previous, output, main_path, keep);
  float from;
  float to;
  if (now - previous >= length) {
    from = 0.0f;
    to = length;
  } else {
    if (now > length) {
      from = previous - length;
      to = now - length;
    } else {
      from = previous;
      to = now;
    }
    if (from < 0.0f) {
      // The part of the step before the wrap, measured from where it began.
      const float origin = length + from;
      for (const AnimDataEvent& event : events) {
        if (event.time + event.duration >= origin && !collector.Add(event, origin)) return;
      }
      from = 0.0f;
    }
  }
  size_t i = 0;
  for (; i < events.size() && events[i].time < to; ++i) {
    if (events[i].time + events[i].duration >= from && !collector.Add(events[i], from)) return;
  }
  // Events of the previous cycle that reach into this step.
  const float origin = length + from;
  for (; i < events.size(); ++i) {
    if (events[i].time + events[i].duration > origin && !collector.Add(events[i], origin)) return;
  }
}

uint32_t FindAnimEvent(const AnimDataEvent* events, uint32_t count, int32_t name, uint32_t from) {
  for (uint32_t i = from; i < count; ++i) {
    if (events[i].name == name) return i;
  }
  return kNoAnimEvent;
}

float AnimData::FirstEventTime(int32_t name) const {
  const uint32_t found = FindAnimEvent(events.data(), static_cast<uint32_t>(events.size()), name);
  return found == kNoAnimEvent ? 0.0f : events[found].time;
}

float AnimData::LastEventTime(int32_t name) const {
  for (size_t i = events.size(); i > 0; --i) {
    if (events[i - 1].name == name) return events[i - 1].time;
  }
  return length;
}

}  // namespace tsr
