/*
 * Hands out ring buffer space under a lock that a kWrite result leaves held until Unlock; the
 * other two results have already released it.
 */
#include "visual/device/dynamic_geometry_pool.h"

namespace tsr {

DynamicGeometryPool::Result DynamicGeometryPool::Allocate(uint32_t flags, uint32_t count,
                                                          uint32_t stride,
                                                          GPURingBufferBase::Allocation& record) {
  lock_.Enter();
  if ((flags & kPoolAlwaysAllocate) == 0 && ring_.CanAppend(record)) {
    lock_.Leave();
    return {nullptr, Status::kStillValid};
  }
  // Widened before multiplying: 65536 × 65536 gives 4294967296, which exceeds UINT32_MAX and fails
  // instead of wrapping to 0.
  const uint64_t size = uint64_t{count} * stride;
  uint8_t* write =
      size <= UINT32_MAX ? ring_.Allocate(static_cast<uint32_t>(size), stride, record) : nullptr;
  if (write == nullptr) {
    // Nobody will call Unlock for a failure: give the lock back here.
    ring_.Unmap();
    lock_.Leave();
    return {nullptr, Status::kFailed};
  }
  return {write, Status::kWrite};
}

void DynamicGeometryPool::Unlock() {
  ring_.Unmap();
  lock_.Leave();
}

}  // namespace tsr
