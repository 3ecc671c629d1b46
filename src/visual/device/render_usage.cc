/*
 * Gives a held usage back to the installed renderer, then empties the handle.
 */
#include "visual/device/render_usage.h"

#include "platform/render.h"

namespace tsr {

void RenderUsage::Release() {
  if (record != 0) {
    Renderer* renderer = GetRenderer();
    if (renderer != nullptr) renderer->DecrementUsage(record);
    record = 0;
  }
  value = 0;
}

}  // namespace tsr
