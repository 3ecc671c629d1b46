#pragma once
// The records of a line traced against the visual of an entity or against the triangles of a
// mesh: the line in the space of what is traced, and where it met it.

#include <cstdint>

#include "system/core/base_item.h"
#include "system/math/math_types.h"

namespace tsr {

// A line from start to end in the space of the object traced against.
struct VisualTrace {
  Vector3 start;
  Vector3 end;
};

// Where a line met a visual: the fraction of the way from start to end first.
struct TraceLineResult {
  float fraction = 1.0f;
  // The unit normal of the surface hit, facing the start of the line.
  Vector3 normal{0.0f, 0.0f, 0.0f};
  // The surface properties of the hit; visuals leave it to the caller (null).
  const SharedItem* surface = nullptr;
  int32_t geometry = -1;
  int32_t triangle = -1;
};

}  // namespace tsr
