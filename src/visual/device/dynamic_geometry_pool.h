#pragma once
// DynamicGeometryPool: a ring buffer behind a lock, for writers on several threads. A writer
// asks for room; when it gets a write pointer the lock stays held until it calls Unlock. An
// earlier range that is still valid this frame is answered without room and without the lock.
//
//   DynamicGeometryPool::Result got = pool.Allocate(0, count, stride, range);
//   if (got.status == DynamicGeometryPool::Status::kWrite) { ...; pool.Unlock(); }

#include <cstdint>

#include "system/threads/critical_section.h"
#include "visual/device/gpu_ring_buffer.h"

namespace tsr {

// Allocate flags: always new room, even when the earlier range could be kept.
inline constexpr uint32_t kPoolAlwaysAllocate = 1;
inline constexpr uint32_t kIndexElementSize = 2;

class DynamicGeometryPool {
 public:
  enum class Status {
    kWrite,       // write through `pointer`, then Unlock
    kStillValid,  // the earlier range serves this frame; nothing is held
    kFailed,      // no room could be had; nothing is held
  };
  struct Result {
    uint8_t* pointer = nullptr;
    Status status = Status::kFailed;
  };

  explicit DynamicGeometryPool(const GPURingBufferBase::Config& config) : ring_(config) {}

  Result Allocate(uint32_t flags, uint32_t count, uint32_t stride,
                  GPURingBufferBase::Allocation& record);
  // The index pool's form: 16-bit indices.
  Result AllocateIndices(uint32_t flags, uint32_t count, GPURingBufferBase::Allocation& record) {
    return Allocate(flags, count, kIndexElementSize, record);
  }
  void Unlock();

  GPURingBufferBase& GetRing() { return ring_; }
  CriticalSection& GetLock() { return lock_; }

 private:
  CriticalSection lock_;
  GPURingBufferBase ring_;
};

}  // namespace tsr
