#pragma once
// The curves a transition blends along, by the transition's BlendFn.

#include <cstdint>

namespace tsr {

// The weight of the incoming state at normalized blend time `v` (0 to 1); an unknown curve is
// linear.
float EvaluateBlendCurve(uint8_t curve, float v);

}  // namespace tsr
