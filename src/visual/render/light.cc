/*
 * Copies a matrix's axes and origin into a light unchanged, so scaled axes stay scaled.
 */
#include "visual/render/light.h"

namespace tsr {

void ILight::SetTransform(const Matrix34& transform) {
  right = transform.axes.right;
  up = transform.axes.up;
  direction = transform.axes.forward;
  position = transform.position;
}

}  // namespace tsr
