#pragma once
// Per-channel gains that ramp instead of jumping: each channel has a target, a start and a
// progress from 0 to 1; what is heard is start + (target - start) * progress. The mixer runs a
// ramp over one block.

#include <cstdint>
#include <vector>

namespace tsr {

struct GainState {
  float target;
  float start;
  float progress;

  float Value() const { return start + (target - start) * progress; }
};

class GainSmoother {
 public:
  explicit GainSmoother(float initial = 1.0f) : states_{{initial, initial, 1.0f}} {}

  // The first channel: at once, or as a ramp from where it stands. A value that is not a
  // finite number is refused (false) and the gain stays.
  bool Set(float value, bool immediate);
  // Every channel from `values` when `count` is the channel count; otherwise the channels are
  // remade for `count` channels, each set at once. Refused (false, nothing changes) when a value
  // is not a finite number.
  bool SetChannels(const float* values, uint32_t count, bool immediate);

  uint32_t channel_count() const { return static_cast<uint32_t>(states_.size()); }
  const GainState& state(uint32_t channel) const { return states_[channel]; }
  GainState& state(uint32_t channel) { return states_[channel]; }

 private:
  static void SetState(GainState& state, float value, bool immediate);

  std::vector<GainState> states_;
};

}  // namespace tsr
