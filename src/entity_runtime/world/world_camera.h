#pragma once
// WorldCamera: a camera of a world's camera slots, as the world's screen
// projection reads it: its transform and its projection settings.

#include "system/geometry/camera_projection.h"
#include "system/math/math_types.h"

namespace tsr {

struct WorldCamera {
  Matrix34 transform;
  CameraProjection projection;

  // A camera whose projection kind is not set has no view to project with.
  bool HasView() const { return projection.projectionKind != 0; }
};

}  // namespace tsr
