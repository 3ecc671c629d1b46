/*
 * Holds the process-wide manager pointer and frame counter, and gives out type indices with their
 * locks and statistics. The atomics are relaxed: they keep their own counts exact but order no
 * other memory.
 */
#include "system/resources/resource_manager.h"

#include <utility>

namespace tsr {
namespace {

std::atomic<uint32_t> g_frame_number{0};
ResourceManager* g_resource_manager = nullptr;

}  // namespace

ResourceManager* SetResourceManager(ResourceManager* manager) {
  return std::exchange(g_resource_manager, manager);
}

ResourceManager* GetResourceManager() {
  return g_resource_manager;
}

int32_t ResourceManager::RegisterResourceType() {
  int32_t index = type_count_.load(std::memory_order_relaxed);
  // The limit is tested again after each failed exchange, which reloads `index`, so the count
  // stops at 32 and the last index given is 31.
  do {
    if (index >= kMaxResourceTypes) return -1;
  } while (!type_count_.compare_exchange_weak(index, index + 1, std::memory_order_relaxed));
  return index;
}

CriticalSection* ResourceManager::GetTypeLock(int32_t type_index) {
  return IsTypeIndex(type_index) ? &type_locks_[type_index] : nullptr;
}

ResourceTypeStatistics* ResourceManager::GetTypeStatistics(int32_t type_index) {
  return IsTypeIndex(type_index) ? &type_statistics_[type_index] : nullptr;
}

uint32_t GetGlobalFrameNumber() {
  return g_frame_number.load(std::memory_order_relaxed);
}

void SetGlobalFrameNumber(uint32_t frame) {
  g_frame_number.store(frame, std::memory_order_relaxed);
}

uint32_t AdvanceGlobalFrame() {
  // fetch_add gives the old value, hence the + 1.
  return g_frame_number.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace tsr
