#pragma once
// The copy of vector runs the curve natives ask of the configuration classes.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

// Copies `count` items of three floats; the ranges must not overlap.
void CopyVector3Items(const Vector3* source, Vector3* destination, uint32_t count);

}  // namespace tsr
