#pragma once
// The engine's own signal functions. Conversions between gain, decibels and semitones follow
// the usual audio definitions; the semitone form of a gain is 12 * log2(g), computed as
// 39.863136 * log10(g + 1e-25) so a gain of 0 stays finite.

#include <cstdint>
#include <utility>

#include "audio/signals/signal_function.h"

namespace tsr::iop {

inline constexpr int32_t kInputSignal = 0;
inline constexpr int32_t kInputConstant = 1;
inline constexpr int32_t kInputFunction = 2;

float Db2Gain(float db);
float Gain2Db(float gain);
float St2Gain(float semitones);
float Gain2St(float gain);
// Octaves above 1 Hz.
float Freq2Oc(float hertz);

// An input whose value game code feeds in (Set); polling reports a change once.
class FunctionInput : public SignalInFunction {
 public:
  FunctionInput(int32_t type_index, uint32_t input_id, float value)
      : SignalInFunction(type_index, input_id), value_(value) {}
  void Set(float value) {
    changed_ = changed_ || value != value_;
    value_ = value;
  }
  float GetValue() override { return value_; }
  bool Update(uint32_t) override { return std::exchange(changed_, false); }

 private:
  float value_;
  bool changed_ = false;
};

// Registers the functions above into the two registries (in the order their type indices
// name them).
void RegisterBuiltinSignalFunctions();

}  // namespace tsr::iop
