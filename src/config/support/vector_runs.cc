/*
 * Copies a run of vectors as raw bytes, touching neither pointer when the run is empty.
 */
#include "config/support/vector_runs.h"

#include <cstring>

namespace tsr {

void CopyVector3Items(const Vector3* source, Vector3* destination, uint32_t count) {
  if (count == 0) return;
  std::memcpy(destination, source, size_t{count} * sizeof(Vector3));
}

}  // namespace tsr
