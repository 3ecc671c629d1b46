#pragma once
// The projection settings a camera holds: what the view-projection matrix is
// built from. The camera's transform is a Matrix34 and its view-projection a
// Matrix44; the world API keeps both with this record.

#include <cstdint>

namespace tsr {

enum CameraProjectionKind : uint32_t {
  kCameraProjectionPerspective = 1,
  kCameraProjectionOrthographic = 2,
};

struct CameraProjection {
  uint32_t projectionKind = 0;  // a CameraProjectionKind
  // Perspective only: the frustum is symmetric, built from up and down alone.
  uint8_t symmetric = 0;
  // Tangents of the half-angles from the view axis to each frustum side; for
  // an orthographic camera, up + down is the view height in world units.
  float tanUp = 0.0f;
  float tanDown = 0.0f;
  float tanLeft = 0.0f;
  float tanRight = 0.0f;
  // Added to the viewport's aspect ratio by the asymmetric perspective.
  float aspectCorrection = 0.0f;
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
};

}  // namespace tsr
