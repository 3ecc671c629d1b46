/*
 * Allocates, grows and frees a snapshot's block, zeroing new bytes and leaving the capacity at 0
 * when the first allocation fails.
 */
#include "replication/script/snapshot.h"

#include <cstring>

#include "system/memory/memory.h"

namespace tsr::il {

Snapshot::Snapshot(int64_t capacity) {
  if (capacity <= 0 || static_cast<uint64_t>(capacity) > kMaxSnapshotBytes) return;
  capacity_ = static_cast<uint64_t>(capacity);
  data_ = static_cast<uint8_t*>(MemAlloc(capacity_));
  if (data_ == nullptr) {
    capacity_ = 0;
    return;
  }
  std::memset(data_, 0, capacity_);
}

Snapshot::~Snapshot() {
  MemFree(data_);
}

bool Snapshot::Reserve(uint64_t bytes) {
  if (bytes <= capacity_) return true;
  if (bytes > kMaxSnapshotBytes) return false;
  // Reserving 101 bytes in a block of 100 gives 128. The cap is itself a power of two, so rounding
  // up cannot pass it.
  uint64_t grown = 1;
  while (grown < bytes) grown <<= 1;
  auto* data = static_cast<uint8_t*>(MemRealloc(data_, grown));
  if (data == nullptr) return false;
  data_ = data;
  // Just the new tail is cleared; the bytes before it hold stored state.
  std::memset(data_ + capacity_, 0, grown - capacity_);
  capacity_ = grown;
  return true;
}

}  // namespace tsr::il
