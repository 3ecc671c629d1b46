#include "visual/objects/mesh/draw/gpu_vertex_packing.h"

#include <cmath>

#include "platform/numbers/saturating_cast.h"

namespace tsr {
namespace {

// trunc(w * 1023 + 0.5) in 10 bits. Weights of meshes built at run time come from scripts: a
// value no integer holds converts to 0 rather than to whatever the processor makes of it.
int32_t QuantizeWeight(float w) {
  const float scaled = w * 1023.0f + 0.5f;
  if (!(std::fabs(scaled) < 65536.0f)) return 0;
  return SaturatingCast<int32_t>(scaled) & 0x3FF;
}

}  // namespace

uint32_t PackSkinWeights(const MeshSkinWeight& record) {
  int32_t a = QuantizeWeight(record.weights[1]);
  int32_t b = QuantizeWeight(record.weights[2]);
  int32_t c = QuantizeWeight(record.weights[0]);
  const int32_t sum = a + b + c;
  if (sum >= 1024) {
    const int32_t excess = sum - 1023;
    if (a < c) {
      if (b < c) {
        c -= excess;
      } else {
        b -= excess;
      }
    } else if (b < a) {
      a = 1023 - c - b;
    } else {
      b += 1023 - sum;
    }
  }
  // Masked again: a correction can leave a field negative, which must not spill into the next.
  return static_cast<uint32_t>(c & 0x3FF) << 20 | static_cast<uint32_t>(a & 0x3FF) << 10 |
         static_cast<uint32_t>(b & 0x3FF);
}

}  // namespace tsr
