#include "physics/world/physics_world_lock.h"

#include <thread>
#include <utility>
#include <vector>

namespace tsr {

uint32_t& PhysicsWorldLock::OwnHolds() {
  // A thread holds few locks at once: a short list beats a map.
  thread_local std::vector<std::pair<const PhysicsWorldLock*, uint32_t>> holds;
  for (auto& entry : holds) {
    if (entry.first == this) return entry.second;
  }
  // Entries of ended holds are reused, so a long-lived thread does not collect dead locks.
  for (auto& entry : holds) {
    if (entry.second == 0) {
      entry.first = this;
      return entry.second;
    }
  }
  holds.emplace_back(this, 0);
  return holds.back().second;
}

void PhysicsWorldLock::Lock() {
  section_.lock();
  const uint32_t own = OwnHolds();
  // Every hold counts, not only the latest holder's: an earlier trace of another thread may
  // still be running.
  while (query_count_.load(std::memory_order_acquire) > own) std::this_thread::yield();
}

void PhysicsWorldLock::Unlock() {
  section_.unlock();
}

void PhysicsWorldLock::BeginQuery() {
  std::lock_guard<std::recursive_mutex> guard(section_);
  ++OwnHolds();
  query_count_.fetch_add(1, std::memory_order_acq_rel);
}

void PhysicsWorldLock::EndQuery() {
  uint32_t& own = OwnHolds();
  if (own == 0) return;  // an end without a begin is refused rather than counted below zero
  --own;
  query_count_.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace tsr
