#pragma once
// The engine's resource manager, as the core sees it: something that gives memory back when an
// allocation fails, loads resources by name, and owns the release and unload of the resources
// it marks managed. This program has none, so the process-wide pointer stays null unless a host
// sets it.
//
// Every manager has one lock and one statistics record per resource type. Type 0 is the type
// of resources no manager registered; RegisterResourceType hands out the others.

#include <atomic>
#include <cstdint>

#include "system/core/base_item.h"
#include "system/core/ref_count.h"
#include "system/threads/critical_section.h"

namespace tsr {

class BaseResourceObject;
class ResourceName;
class ResourceRef;

// What the loading threads add up per resource type.
struct ResourceTypeStatistics {
  std::atomic<uint32_t> started_loads{0};
  std::atomic<uint32_t> file_reads{0};  // read calls that delivered bytes
  std::atomic<uint64_t> bytes_read{0};
};

class ResourceManager {
 public:
  static constexpr int32_t kMaxResourceTypes = 32;

  ResourceManager() = default;
  ResourceManager(const ResourceManager&) = delete;
  ResourceManager& operator=(const ResourceManager&) = delete;
  virtual ~ResourceManager() = default;

  // Releases resources that are not in use; returns the bytes freed.
  virtual int64_t ReleaseUnused(int32_t limit) = 0;
  // Releases memory towards `requested` bytes; returns the bytes freed.
  virtual int64_t ReleaseMemory(int64_t requested) = 0;
  // The loaded resource of that name, or null when there is none.
  virtual RefPtr<SharedItem> LoadResource(const ResourceName& name, uint32_t flags) {
    return nullptr;
  }

  // The last reference of a managed resource was released (`release_tag` as the releaser set
  // it). A manager that marks resources managed decides their end here; this one keeps them.
  virtual void Release(BaseResourceObject* object, uint8_t release_tag) {}
  // Asked to unload the data of a managed, unloadable resource; nothing here.
  virtual void Unload(ResourceRef* resource) {}

  // A new type index (1 and up), or -1 when every index is taken.
  int32_t RegisterResourceType();
  // The lock and statistics of a type; null for an index outside 0 .. kMaxResourceTypes - 1.
  CriticalSection* GetTypeLock(int32_t type_index);
  ResourceTypeStatistics* GetTypeStatistics(int32_t type_index);

 private:
  static bool IsTypeIndex(int32_t type_index) {
    return type_index >= 0 && type_index < kMaxResourceTypes;
  }

  std::atomic<int32_t> type_count_{1};
  CriticalSection type_locks_[kMaxResourceTypes];
  ResourceTypeStatistics type_statistics_[kMaxResourceTypes];
};

// The process's resource manager, through which named resources load; null until a program or
// test installs one. Installing returns the manager it replaces.
ResourceManager* SetResourceManager(ResourceManager* manager);
ResourceManager* GetResourceManager();

// The frame number that resources stamp their last use with; the host's frame loop advances
// it. Read and written from any thread.
uint32_t GetGlobalFrameNumber();
void SetGlobalFrameNumber(uint32_t frame);
// One frame on; answers the new number.
uint32_t AdvanceGlobalFrame();

}  // namespace tsr
