#pragma once
// What the Math3D natives share beside the script library's argument readers and result
// writers.

#include <cstdint>

#include "script/natives/result_writers.h"
#include "script/natives/script_args.h"
#include "script/types/funct.h"
#include "script/types/variable.h"

namespace tsr::math3d_internal {

// Script angles are degrees; the engine's are radians.
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.295776f;

}  // namespace tsr::math3d_internal
