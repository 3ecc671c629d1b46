#pragma once
// RenderUsage: a hold on one of the renderer's usage records. Releasing it gives the use back
// once: the handle forgets its record, so a second release changes nothing.

#include <cstdint>

namespace tsr {

struct RenderUsage {
  uint32_t record = 0;  // 1-based; 0 holds nothing
  uint32_t value = 0;

  // One use less of the record (on the installed renderer), then the handle is empty.
  void Release();
};

}  // namespace tsr
