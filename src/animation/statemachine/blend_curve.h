#pragma once
// The curves a transition blends along, by the transition's BlendFn.

#include <cmath>
#include <cstdint>

namespace tsr {

// The weight of the incoming state at normalized blend time `v` (0 to 1); an unknown curve is
// linear. Inline: every running blend of every instance takes it in each update.
inline float EvaluateBlendCurve(uint8_t curve, float v) {
  const float w = 1.0f - v;
  switch (curve) {
    case 1:  // Ease In
      return (2.0f - v) * v * v;
    case 2:  // Ease Out
      return v * v * w + v;
    case 3:  // S
      return v * v * (3.0f - 2.0f * v);
    case 4: {  // S2
      const float rest = 1.0f - w * w;
      return v * v * w * w + rest * rest;
    }
    case 5:
    case 6:
    case 7:
    case 8:  // the springs overshoot and settle at 1
      return 1.0f - std::cos(20.0f * v * v) * w * w;
    default:
      return v;
  }
}

}  // namespace tsr
