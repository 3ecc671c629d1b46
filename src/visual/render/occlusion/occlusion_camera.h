#pragma once
// What terrain occlusion reads of the camera and of the view being drawn.

#include <cstdint>

#include "system/math/math_types.h"

namespace tsr {

struct OcclusionCamera {
  // Three axis rows (right, up, forward) and the position.
  Matrix34 matrix;
  float far_distance = 2000.0f;
  // The tangents of the horizontal half angles to the left and right of the view axis.
  float projection_tangent_left = 1.0f;
  float projection_tangent_right = 1.0f;
  // Added to the render target's aspect where the view is stretched.
  float aspect_adjustment = 0.0f;
};

// The render scene's view as occlusion reads it.
struct OcclusionScene {
  // The view word; its kind (masked with kViewKindMask) 4 is a view that occlusion skips.
  uint32_t view_word = 0;
  uint32_t target_width = 0;
  uint32_t target_height = 0;
  // The projection, row-major: [0][0] scales view x, [1][1] view y.
  Matrix44 projection{};

  static constexpr uint32_t kViewKindMask = 0xF00003FFu;
  static constexpr uint32_t kUnoccludedViewKind = 4;
  uint32_t GetViewKind() const { return view_word & kViewKindMask; }
};

}  // namespace tsr
