/*
 * Sets gain targets, either at once or as a ramp whose progress the caller advances through
 * state().
 */
#include "audio/dsp/gain_smoother.h"

#include <algorithm>
#include <cmath>

namespace tsr {

void GainSmoother::SetState(GainState& state, float value, bool immediate) {
  if (immediate) {
    state = {value, value, 1.0f};
    return;
  }
  // Value() reads all three fields, so start is taken before the others change. A ramp from 0 to 1
  // interrupted at progress 0.5 restarts from 0.5, without a jump.
  state.start = state.Value();
  state.target = value;
  state.progress = 0.0f;
}

bool GainSmoother::Set(float value, bool immediate) {
  if (!std::isfinite(value)) return false;
  SetState(states_[0], value, immediate);
  return true;
}

bool GainSmoother::SetChannels(const float* values, uint32_t count, bool immediate) {
  if (!std::all_of(values, values + count, [](float value) { return std::isfinite(value); })) {
    return false;
  }
  if (count == states_.size()) {
    for (uint32_t c = 0; c < count; ++c) SetState(states_[c], values[c], immediate);
    return true;
  }
  // A smoother always keeps one channel: the mixer reads the first.
  if (count == 0) return false;
  states_.assign(count, GainState{});
  for (uint32_t c = 0; c < count; ++c) states_[c] = {values[c], values[c], 1.0f};
  return true;
}

}  // namespace tsr
