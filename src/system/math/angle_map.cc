#include "system/math/angle_map.h"

#include <cmath>

namespace tsr {

float MapAngleIntoRange(float angle, float period, float min, float max) {
  float r = 0.0f;
  if (!IsZeroAnglePeriod(period)) {
    r = std::fmod(angle, period);
    if (!(r >= 0.0f)) r += period;
  }
  const float width = max - min;
  const float e = r / period * width;
  if (e > max) return e - width;
  // A not-a-number takes this branch too and stays one.
  if (!(e >= min)) return e + width;
  return e;
}

}  // namespace tsr
