/*
 * Gathers events in a fixed array by linear search, so a repeated name and text pair gets no
 * second entry.
 */
#include "animation/runtime/anim_eval_output.h"

#include "animation/resource/anim_data.h"

namespace tsr {

bool AnimEvalOutput::AddEvent(const AnimDataEvent& event, float start, float end, bool main_path,
                              bool keep) {
  if (events.capacity == 0 || (event.mainPathOnly != 0 && !main_path)) return true;
  for (uint32_t i = 0; i < events.count; ++i) {
    AnimOutputEvent& entry = events.items[i];
    if (entry.name != event.name || entry.text != event.text) continue;
    // This tests the argument, not entry.keep: a keep call leaves its match untouched, any other
    // call overwrites it.
    if (keep) return true;
    entry.start = start;
    entry.value = event.value;
    entry.end = end;
    entry.keep = 0;
    return true;
  }
  // Tested after the search, so a full list still updates its matches.
  if (events.count >= events.capacity) return false;
  AnimOutputEvent& added = events.items[events.count++];
  added.name = event.name;
  added.text = event.text;
  added.value = event.value;
  added.keep = keep ? 1 : 0;
  added.start = start;
  added.end = end;
  return true;
}

}  // namespace tsr
