/*
 * Gives one base height everywhere; a non-null `displacement` must hold two floats.
 */
#include "visual/world/ocean.h"

namespace tsr {

float Ocean::GetHeight(float /*x*/, float /*z*/, float* displacement) const {
  if (displacement != nullptr) {
    displacement[0] = 0.0f;
    displacement[1] = 0.0f;
  }
  return base_height_;
}

}  // namespace tsr
