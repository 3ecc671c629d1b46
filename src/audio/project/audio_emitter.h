#pragma once
// Where a sound is and how fast it moves.

#include "system/math/math_types.h"

namespace tsr {

class AudioEmitter {
 public:
  AudioEmitter(const Matrix34& transform, const Vector3& velocity)
      : transform(transform), velocity(velocity) {}
  virtual ~AudioEmitter() = default;
  // True for emitters that carry 3D data beyond the transform; a plain emitter has none.
  virtual bool HasSpatialData() const { return false; }

  Matrix34 transform;
  Vector3 velocity;
};

}  // namespace tsr
